# SPDX-License-Identifier: MIT
# Read by cpack before it makes any package (CPACK_PROJECT_CONFIG_FILE). The packages install
# under /usr, and the programs in them look for their help texts under the prefix the build was
# configured for, so a build for any other prefix would make packages whose Help finds nothing.
string(REGEX REPLACE "(.)/+$" "\\1" build_prefix "${CPACK_BUILD_INSTALL_PREFIX}")
if(NOT build_prefix STREQUAL "/usr")
    message(FATAL_ERROR
        "This build installs under ${CPACK_BUILD_INSTALL_PREFIX}, but Debian packages install "
        "under /usr and the programs look for their help texts under the prefix they were "
        "built for. Configure the build for packages with -DCMAKE_INSTALL_PREFIX=/usr "
        "(scripts/build-packages.sh does), build it, then run cpack again.")
endif()
