#!/bin/sh
# picresize-batch runs where no desktop is installed: of Qt it loads Qt Core alone, and no
# X11, Wayland, OpenGL or font library comes with it.
#   tests/cli/links_core_only.sh PROGRAM
set -eu
libraries=$(ldd "$1")
qt=$(printf '%s\n' "$libraries" | grep -o 'libQt6[A-Za-z]*' | sort -u)
if [ "$qt" != "libQt6Core" ]; then
  echo "Qt libraries loaded: $qt" >&2
  exit 1
fi
if printf '%s\n' "$libraries" | grep -E 'libX11|libxcb|libwayland|libGL|libEGL|libOpenGL|libfreetype|libfontconfig' >&2; then
  echo "desktop libraries loaded (above)" >&2
  exit 1
fi
echo "only libQt6Core of Qt, no desktop library"
