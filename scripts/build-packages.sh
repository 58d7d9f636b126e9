#!/usr/bin/env bash
# Builds the Debian packages ondrel and mirvane: a hardened Release build for /usr of the
# programs alone (no tests, fuzzers or their fixtures), then cpack. The packages land in the
# build folder, build-packages/ unless BUILD_DIR names another; `apt install ./FILE.deb`
# installs one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build-packages}"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DWITH_GUI=ON -DBUILD_TESTING=OFF -DWITH_FUZZERS=OFF
cmake --build "$build" --parallel "$(nproc)"
(cd "$build" && cpack -G DEB)
ls -1 "$build"/*.deb
