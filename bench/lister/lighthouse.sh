#!/usr/bin/env bash
# Lighthouse on the modern page (PageStyle=1) of a folder of 1,000 made-up photographs of a
# camera's size, served from 127.0.0.1 by Python's http.server and opened by Debian's Chromium:
# performance, accessibility and best practices, each the median of three runs, on Lighthouse's
# mobile setting (a phone with a slowed CPU and network, simulated) and its desktop preset.
#
#   bench/lister/lighthouse.sh [WORK_FOLDER] [-- --set KEY=VALUE ...]
#
# Needs ImageMagick's convert, python3, chromium and node; Lighthouse itself is installed by npm
# into bench/lister/lighthouse (package.json and package-lock.json there) on the first run.
# ONDREL_CLI names the command line (default build-rel/lister/cli/ondrel-cli, a Release build);
# RUNS the runs per setting (3); FORMS the settings ("mobile desktop"); PORT the port (8631);
# GZIP=1 sends HTML, CSS and JS compressed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=${1:-/tmp/ondrel-lighthouse}
[[ $# -gt 0 ]] && shift
[[ ${1:-} == -- ]] && shift
extra=("$@")
cli=${ONDREL_CLI:-$root/build-rel/lister/cli/ondrel-cli}
runs=${RUNS:-3}
port=${PORT:-8631}
export CHROME_PATH=${CHROME_PATH:-/usr/bin/chromium}
# shellcheck source=made_up_photos.sh
source "$here/made_up_photos.sh"

[[ -x "$cli" ]] || { echo "no ondrel-cli at $cli (build it, or set ONDREL_CLI)" >&2; exit 1; }
lighthouse=$here/lighthouse/node_modules/.bin/lighthouse
if [[ ! -x "$lighthouse" ]]; then
    (cd "$here/lighthouse" && npm ci --no-audit --no-fund)
fi

echo "making 1,000 photographs in $work (once) ..." >&2
made_up_photos "$work/bases"
site=$work/site
if [[ ! -e "$site/photos/IMG_1000.JPG" ]]; then
    rm -rf "$site"
    photo_folder "$work/bases" "$site/photos" 0 1000
fi
printf '[Parameters]\r\n' > "$work/o.INI"
"$cli" --ini "$work/o.INI" --set PageStyle=1 ${extra[@]+"${extra[@]}"} "$site/photos" > /dev/null
page_bytes=$(wc -c < "$site/photos/index.html")

if [[ ${GZIP:-0} == 1 ]]; then
    # Python's http.server, with HTML, CSS and JS sent gzip-compressed as a web server such as
    # nginx or Apache does by default.
    python3 - "$site" "$port" > "$work/server.log" 2>&1 << 'PY' &
import gzip, http.server, os, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    def send_head(self):
        path = self.translate_path(self.path)
        if (os.path.isfile(path) and path.endswith((".html", ".css", ".js"))
                and "gzip" in self.headers.get("Accept-Encoding", "")):
            with open(path, "rb") as f:
                self.body = gzip.compress(f.read())
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(self.body)))
            self.end_headers()
            return None
        return super().send_head()
    def do_GET(self):
        self.body = None
        f = self.send_head()
        if self.body is not None:
            self.wfile.write(self.body)
        elif f:
            try:
                self.copyfile(f, self.wfile)
            finally:
                f.close()
handler = lambda *a, **k: Handler(*a, directory=sys.argv[1], **k)
http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2])), handler).serve_forever()
PY
else
    python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port" > "$work/server.log" 2>&1 &
fi
server=$!
trap 'kill $server 2> /dev/null || true' EXIT
for _ in $(seq 50); do
    curl -sf -o /dev/null "http://127.0.0.1:$port/photos/index.html" && break
    sleep 0.1
done
url="http://127.0.0.1:$port/photos/index.html"

# One run: the three scores (0-100) on one line.
score() { # name [preset flags...]
    local out=$work/$1.json
    shift
    "$lighthouse" "$url" "$@" --quiet --output=json --output-path="$out" \
        --only-categories=performance,accessibility,best-practices \
        --chrome-flags="--headless=new --no-sandbox" > /dev/null 2>&1
    node -e '
        const r = require(process.argv[1]);
        const c = r.categories;
        // A category whose gatherer failed (on a loaded machine the accessibility check can
        // run past its time) has no score: "-".
        const s = k => c[k].score === null ? "-" : Math.round(c[k].score * 100);
        const a = r.audits;
        const ms = k => Math.round(a[k].numericValue);
        console.log(s("performance"), s("accessibility"), s("best-practices"),
            "FCP", ms("first-contentful-paint"), "LCP", ms("largest-contentful-paint"),
            "TBT", ms("total-blocking-time"), "CLS", a["cumulative-layout-shift"].numericValue.toFixed(3),
            "SI", ms("speed-index"));' "$out"
}
median() { grep -v -- - | sort -n | awk '{v[NR] = $1} END {print NR ? v[int((NR + 1) / 2)] : "-"}'; }

echo "page: $url ($page_bytes bytes$([[ ${GZIP:-0} == 1 ]] && echo ', sent gzip-compressed')), Lighthouse $("$lighthouse" --version), $(chromium --version 2> /dev/null)"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for form in ${FORMS:-mobile desktop}; do
    flags=()
    [[ $form == desktop ]] && flags=(--preset=desktop)
    : > "$work/$form.txt"
    for ((i = 1; i <= runs; i++)); do
        line=$(score "$form-$i" ${flags[@]+"${flags[@]}"})
        echo "  $form run $i: $line"
        echo "$line" >> "$work/$form.txt"
    done
    printf '%-8s performance %3s  accessibility %3s  best practices %3s  (median of %d runs,\n' "$form" \
        "$(cut -d' ' -f1 "$work/$form.txt" | median)" "$(cut -d' ' -f2 "$work/$form.txt" | median)" \
        "$(cut -d' ' -f3 "$work/$form.txt" | median)" "$runs"
    echo "         of those with a score)"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
