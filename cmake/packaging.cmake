# The Debian packages, made by CPack's DEB generator from the same install rules as
# `cmake --install` (tools/setup package runs it), one package per install component:
# - batch -> picresize-batch: the command line, its manual pages, docs/distributed.md; it
#   links no GUI toolkit, so servers, cluster nodes and containers can take it alone
#   (tools/check-package-minbase counts what it brings in).
# - window -> picresize: the window, its desktop entry, icons, metainfo and manual page.
# app/ and cli/ name their folder's component once (CMAKE_INSTALL_DEFAULT_COMPONENT_NAME),
# so whatever they install later lands in the right package. Depends are computed by
# dpkg-shlibdeps from each package's binaries; only what no binary links against is named
# here, with its reason.
include(GNUInstallDirs)

set(PICRESIZE_PACKAGE_MAINTAINER "picresize maintainers <maintainers@users.noreply.c-seed-a988f1bc.example>"
    CACHE STRING "Maintainer field of the Debian package: name <address>")
# AppStream takes a screenshot only by its web address; left empty, the metainfo has none
# and the screenshot is installed beside the documentation instead.
set(PICRESIZE_SCREENSHOT_URL "" CACHE STRING "Web address of docs/window.png for the AppStream metainfo")

install(FILES ${PROJECT_SOURCE_DIR}/docs/window.png DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT window)
# Spreading a folder over many machines is the command line's business.
install(FILES ${PROJECT_SOURCE_DIR}/docs/distributed.md
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/picresize-batch COMPONENT batch)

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
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT window)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME picresize)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${PICRESIZE_PACKAGE_MAINTAINER}")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL batch window)
# A Debian revision makes the packages non-native, as packages of an upstream release are.
# Revision 2 split revision 1's single package in two.
set(CPACK_DEBIAN_PACKAGE_RELEASE 2)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE picresize)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_BATCH_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_WINDOW_PACKAGE_SHLIBDEPS ON)

# Each description's first line is its synopsis; CPack indents the rest and dots the empty
# line.
set(CPACK_DEBIAN_BATCH_PACKAGE_NAME picresize-batch)
set(CPACK_DEBIAN_BATCH_DESCRIPTION "batch resizer for folders of pictures, on the command line
picresize-batch stretches every JPEG picture of a folder, and optionally of its
sub folders, to one width and height with area-averaging resampling, and saves
the results in another folder. It never overwrites a picture of its own batch
and never leaves half a file behind.

It runs in scripts and in shards over many machines (GNU parallel, Slurm,
Kubernetes), with JSON output, and needs no desktop: it links no GUI toolkit.
The window is in the package picresize.")
# libheif is opened at run time, when a HEIF or AVIF picture needs it (not linked, so that
# every other run starts 2 ms sooner), so dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_BATCH_PACKAGE_DEPENDS "libheif1 (>= 1.15)")
# picresize 0.1.0-1 held picresize-batch and its manual page.
set(CPACK_DEBIAN_BATCH_PACKAGE_BREAKS "picresize (<< 0.1.0-2)")
set(CPACK_DEBIAN_BATCH_PACKAGE_REPLACES "picresize (<< 0.1.0-2)")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME picresize)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION "batch resizer for folders of JPEG pictures, in a window
picresize stretches every JPEG picture of a folder, and optionally of its sub
folders, to one width and height with area-averaging resampling, and saves the
results in another folder. It never overwrites a picture of its own batch and
never leaves half a file behind.

This package holds the window (in Simplified Chinese), with its menu entry.
It brings the command line picresize-batch along, which runs the same batch in
scripts and over many machines.")
# The window depends on the command line's package of the same version, though it never
# runs it: picresize used to hold both programs, so an upgrade keeps picresize-batch, and
# the metainfo that this package installs names both programs. It costs one small program,
# since every library it links the window links too.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_WINDOW_DEPENDS batch)
# Loaded at run time, never linked, so dpkg-shlibdeps cannot see them:
# - qt6-translations-l10n: the toolkit's own texts (buttons of the message boxes and the
#   folder chooser) in the desktop's language; without it they stay English.
# - fonts-noto-cjk: the window's texts are Simplified Chinese; a desktop set up for Chinese
#   has a CJK font already, any other shows boxes without one.
# The X11 platform plugin ships in libqt6gui6 itself, which shlibdeps does find.
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-cjk")
# Native Wayland windows; without it Qt runs through XWayland.
set(CPACK_DEBIAN_WINDOW_PACKAGE_SUGGESTS "qt6-wayland")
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
