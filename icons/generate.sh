#!/bin/sh
# Draws every icon file of the application from source.svg.
# Tools (Debian 12): rsvg-convert (librsvg2-bin), convert (imagemagick), png2icns (icnsutils).
# Run it after editing source.svg and commit the results: the build uses the files as they are.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
source_svg="$here/source.svg"

for tool in rsvg-convert convert png2icns; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "generate.sh: $tool is missing (apt-get install librsvg2-bin imagemagick icnsutils)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# render <size> <output>: one square PNG, 8-bit RGBA, no time stamps so reruns give identical files.
render() {
  rsvg-convert --width "$1" --height "$1" --format png "$source_svg" --output "$work/raw.png"
  convert "$work/raw.png" -strip -define png:color-type=6 -define png:bit-depth=8 "PNG32:$2"
}

render 32 "$here/32x32.png"
render 128 "$here/128x128.png"
render 256 "$here/128x128@2x.png"

for size in 16 24 48 64 512; do
  render "$size" "$work/$size.png"
done

# The executable carries the small icon as raw pixels (window icon and tray): straight, not
# premultiplied, alpha, 32 * 32 * 4 bytes.
convert "$here/32x32.png" -depth 8 "RGBA:$here/32x32.rgba"
rgba_size=$(wc -c <"$here/32x32.rgba")
if [ "$rgba_size" -ne 4096 ]; then
  echo "generate.sh: 32x32.rgba holds $rgba_size bytes, expected 4096" >&2
  exit 1
fi

png2icns "$here/icon.icns" "$work/16.png" "$here/32x32.png" "$work/48.png" \
  "$here/128x128.png" "$here/128x128@2x.png" "$work/512.png" >/dev/null

convert "$work/16.png" "$work/24.png" "$here/32x32.png" "$work/48.png" "$work/64.png" \
  "$here/128x128@2x.png" -strip "$here/icon.ico"

echo "icons written to $here"
