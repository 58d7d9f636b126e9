# SPDX-License-Identifier: MIT
# Debian packages: `cpack -G DEB` in the build folder makes one package per window program,
# ondrel and mirvane, each from the install component of the same name (the program, its
# command line, help texts, .desktop entry, icons, metainfo, man pages, copyright file (MIT)
# and changelog). The maintainer and the Debian revision are set in packaging/CMakeLists.txt.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME imagelisttools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${PACKAGE_MAINTAINER}")
set(CPACK_COMPONENTS_ALL ondrel mirvane)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# The packages install under /usr, as Debian's packages do (/usr/local is the local
# administrator's). The programs look for their help texts in the data folder compiled into
# them, so only a build configured for /usr can be packaged: cpack refuses any other
# (cmake/CPackCheckPrefix.cmake, run by cpack before it installs anything).
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_BUILD_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/CPackCheckPrefix.cmake")
# Stripped programs without the .comment and .note sections, as Debian's dh_strip leaves them
# (cmake/CPackStripSections.cmake, run on the staged files before they are packed).
set(CPACK_STRIP_FILES ON)
set(CPACK_STRIP_PROGRAM "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/CPackStripSections.cmake")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps reads the shared libraries the programs link and names their packages.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Japanese window texts are drawn in the IPA fonts that stand in for the classic ones,
# Qt's own buttons come in Japanese from qt6-translations-l10n, and pages and help texts are
# opened with the desktop's programs through xdg-utils.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-ipafont-gothic, fonts-ipafont-mincho, qt6-translations-l10n, xdg-utils")

set(CPACK_DEBIAN_ONDREL_PACKAGE_NAME ondrel)
set(CPACK_DEBIAN_ONDREL_PACKAGE_SUGGESTS mirvane)
set(CPACK_COMPONENT_ONDREL_DESCRIPTION
    "HTML image-list maker for folders of GIF and JPEG images
Ondrel writes an HTML index page of a folder's GIF and JPEG images, with
captions (type, size in pixels, file size, file date), Prev/Next links through
a run of folders named by five-digit numbers and, on request, reduced JPEG
copies with a page of their own. Images are recognised by their bytes, never
by their names.
This package holds the window program ondrel and the command line ondrel-cli.")

set(CPACK_DEBIAN_MIRVANE_PACKAGE_NAME mirvane)
set(CPACK_DEBIAN_MIRVANE_PACKAGE_SUGGESTS ondrel)
set(CPACK_COMPONENT_MIRVANE_DESCRIPTION
    "duplicate-free image copier into numbered folders
Mirvane walks a source folder tree, picks the GIF and JPEG images that meet
its size rules (or the files with chosen extensions) and copies only the new
ones into folders named by five-digit numbers. Files copied before are
recognised by CRC-32, size and pixel size, kept in a copy-list file across
runs. No file is ever overwritten.
This package holds the window program mirvane and the command line
mirvane-cli.")

if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    message(STATUS "Debian packages: this build installs under ${CMAKE_INSTALL_PREFIX}, so cpack "
                   "will refuse to package it; configure with -DCMAKE_INSTALL_PREFIX=/usr for them")
endif()

include(CPack)
