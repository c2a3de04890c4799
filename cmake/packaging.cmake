# The Debian package, made by CPack's DEB generator from the same install rules as
# `cmake --install` (tools/setup package runs it). Depends are computed by dpkg-shlibdeps from
# the binaries; only what no binary links against is named here, with its reason.
include(GNUInstallDirs)

set(PICRESIZE_PACKAGE_MAINTAINER "picresize maintainers <maintainers@users.noreply.c-seed-a988f1bc.example>"
    CACHE STRING "Maintainer field of the Debian package: name <address>")
# AppStream takes a screenshot only by its web address; left empty, the metainfo has none
# and the screenshot is installed beside the documentation instead.
set(PICRESIZE_SCREENSHOT_URL "" CACHE STRING "Web address of docs/window.png for the AppStream metainfo")

install(FILES ${PROJECT_SOURCE_DIR}/docs/window.png DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(PICRESIZE_METAINFO_SCREENSHOTS "")
if(PICRESIZE_SCREENSHOT_URL)
  string(CONCAT PICRESIZE_METAINFO_SCREENSHOTS
    "  <screenshots>\n"
    "    <screenshot type=\"default\">\n"
    "      <caption>The window as it opens</caption>\n"
    "      <image>${PICRESIZE_SCREENSHOT_URL}</image>\n"
    "    </screenshot>\n"
    "  </screenshots>\n")
endif()
configure_file(${PROJECT_SOURCE_DIR}/resources/picresize.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/net.zerovane.picresize.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/net.zerovane.picresize.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME picresize)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${PICRESIZE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch resizer for folders of JPEG pictures")
# The synopsis comes from the summary; CPack indents these lines and dots the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "picresize stretches every JPEG picture of a folder, and optionally of its sub
folders, to one width and height with area-averaging resampling, and saves the
results in another folder. It never overwrites a picture of its own batch and
never leaves half a file behind.

The package holds the window (picresize, in Simplified Chinese) and the
command line picresize-batch, which runs the same batch in scripts, in shards
over many machines, with JSON output.")
# A Debian revision makes the package non-native, as a package of an upstream release is.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, never linked, so dpkg-shlibdeps cannot see them:
# - qt6-translations-l10n: the toolkit's own texts (buttons of the message boxes and the
#   folder chooser) in the desktop's language; without it they stay English.
# - fonts-noto-cjk: the window's texts are Simplified Chinese; a desktop set up for Chinese
#   has a CJK font already, any other shows boxes without one.
# The X11 platform plugin ships in libqt6gui6 itself, which shlibdeps does find.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-cjk")
# Native Wayland windows; without it Qt runs through XWayland.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Debian's own files and compressed manual pages, put into the staged tree just before the
# package is made.
set(CPACK_PICRESIZE_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(CPACK_PRE_BUILD_SCRIPTS ${CPACK_PICRESIZE_PACKAGING_DIR}/debian-files.cmake)
include(CPack)
