#!/usr/bin/env bash
# Makes benchmark photographs from the real photos in Debian's wallpaper packages.
#
#   bench/common/make-photos.sh OUTDIR [COUNT]
#
# Writes OUTDIR/12mp/NN.jpg (4000 x 3000) and OUTDIR/24mp/NN.jpg (6000 x 4000), COUNT of
# each (default 6), baseline JPEG, quality 90, 4:2:0, as a camera writes them. The packages
# are fetched with `apt-get download` into bench/out/debs and unpacked there with
# `dpkg-deb -x`; nothing is installed. Idempotent: files already made are kept.
#
# The wallpapers are smaller than the photos we need, so they are cropped to 4:3 or 3:2
# and scaled up; a light sharpen and a little noise give back the fine grain that a camera
# picture has and that the scaling smoothed away (without it the decode is unrealistically
# cheap).
set -euo pipefail

out=${1:?usage: make-photos.sh OUTDIR [COUNT]}
count=${2:-6}
here=$(cd "$(dirname "$0")" && pwd)
cache="$here/../out/debs"
mkdir -p "$cache" "$out/12mp" "$out/24mp"
out=$(cd "$out" && pwd)

# Photographs (not renders) among the packages' pictures, paths inside the packages.
photos=(
  usr/share/backgrounds/mate/nature/Wood.jpg
  usr/share/wallpapers/Path/contents/images/2560x1600.jpg
  usr/share/backgrounds/mate/nature/TwoWings.jpg
  usr/share/wallpapers/Autumn/contents/images/2560x1600.jpg
  usr/share/wallpapers/ColorfulCups/contents/images/2560x1600.jpg
  usr/share/wallpapers/EveningGlow/contents/images/2560x1600.jpg
  usr/share/wallpapers/FallenLeaf/contents/images/2560x1600.jpg
  usr/share/backgrounds/mate/nature/LadyBird.jpg
  usr/share/wallpapers/ColdRipple/contents/images/2560x1600.jpg
  usr/share/backgrounds/mate/nature/YellowFlower.jpg
  usr/share/backgrounds/mate/nature/Garden.jpg
  usr/share/wallpapers/OneStandsOut/contents/images/2560x1600.jpg
  usr/share/backgrounds/mate/nature/Storm.jpg
  usr/share/backgrounds/mate/nature/RainDrops.jpg
  usr/share/backgrounds/mate/nature/Dune.jpg
)

need=0
for size in 12mp 24mp; do
  for ((i = 1; i <= count; i++)); do
    [ -s "$out/$size/$(printf %02d "$i").jpg" ] || need=1
  done
done
[ "$need" = 1 ] || exit 0

if [ ! -d "$cache/x/usr/share/backgrounds/mate/nature" ] || [ ! -d "$cache/x/usr/share/wallpapers/Path" ]; then
  (cd "$cache" && apt-get download plasma-workspace-wallpapers mate-backgrounds >/dev/null 2>&1 \
    || apt-get download plasma-workspace-wallpapers mate-backgrounds)
  for deb in "$cache"/*.deb; do dpkg-deb -x "$deb" "$cache/x"; done
fi

make_one() {  # source, width, height, destination
  local tmp="$4.tmp.jpg"
  convert "$1" -resize "$2x$3^" -gravity center -extent "$2x$3" -unsharp 0x1 \
    -attenuate 0.4 +noise Gaussian -sampling-factor 2x2 -quality 90 -strip "$tmp"
  mv "$tmp" "$4"
}

for ((i = 1; i <= count; i++)); do
  src="$cache/x/${photos[$(( (i - 1) % ${#photos[@]} ))]}"
  name=$(printf %02d "$i").jpg
  [ -s "$out/12mp/$name" ] || make_one "$src" 4000 3000 "$out/12mp/$name"
  [ -s "$out/24mp/$name" ] || make_one "$src" 6000 4000 "$out/24mp/$name"
done
