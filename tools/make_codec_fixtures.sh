#!/usr/bin/env bash
# Makes the small raster fixtures under tests/fixtures/codecs/ with ImageMagick, an independent
# writer: each file <format>/<variant>.<ext> comes with <variant>.expected.png, the pixels
# ImageMagick itself decodes from it (placed by the file's origin). The tests read every file
# and compare with its PNG; the fuzz targets start from the same files.
# Usage: tools/make_codec_fixtures.sh   (needs ImageMagick's convert)
set -euo pipefail
cd "$(dirname "$0")/.."
out=tests/fixtures/codecs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Three small pictures: many colours, a drawing of a few, and colour with transparency.
convert -size 13x9 gradient:red-blue -fill yellow -draw "point 3,2" -depth 8 "$work/photo.png"
convert -size 17x7 xc:white -fill red -draw "line 0,0 16,6" -fill blue -draw "line 0,6 16,0" \
  -fill black -draw "line 8,0 8,6" "$work/drawing.png"
convert -size 11x8 gradient:green-blue -alpha set -channel A -fx "i/w" +channel -depth 8 "$work/alpha.png"

make() { # make <format folder> <variant> <source> <ImageMagick output format:ext> [options...]
  local folder=$1 variant=$2 source=$3 target=$4
  shift 4
  mkdir -p "$out/$folder"
  local file="$out/$folder/$variant.${target#*:}"
  convert "$work/$source.png" "$@" "${target%%:*}:$file"
  convert "$file[0]" -auto-orient "PNG32:$out/$folder/$variant.expected.png"
}

make bmp rgb24 photo BMP3:bmp
make bmp palette8 drawing BMP3:bmp -type Palette -compress None
make bmp palette4 photo BMP3:bmp -colors 16 -type Palette
make bmp bilevel photo BMP3:bmp -type Bilevel
make bmp rle8 drawing BMP3:bmp -type Palette -compress RLE
make bmp os2 photo BMP2:bmp
make bmp rgb565 photo BMP:bmp -define bmp:subtype=RGB565
make bmp rgb555 photo BMP:bmp -define bmp:subtype=RGB555
make bmp alpha32 alpha BMP:bmp
make pcx rgb24 photo PCX:pcx
make pcx palette8 drawing PCX:pcx -type Palette
make pcx stored photo PCX:pcx -compress None
mkdir -p "$out/dcx"
convert "$work/photo.png" "$work/drawing.png" "DCX:$out/dcx/two-pages.dcx"
convert "$out/dcx/two-pages.dcx[0]" "PNG32:$out/dcx/two-pages.expected.png"
convert "$out/dcx/two-pages.dcx[1]" "PNG32:$out/dcx/two-pages.page2.expected.png"
make tga rgb24 photo TGA:tga
make tga rle drawing TGA:tga -compress RLE
make tga colour-map drawing TGA:tga -type Palette
make tga grey photo TGA:tga -type Grayscale
make tga alpha alpha TGA:tga
make tga alpha-rle alpha TGA:tga -compress RLE
make pnm plain-bitmap drawing PBM:pbm -compress None
make pnm plain-greymap photo PGM:pgm -compress None
make pnm plain-pixmap photo PPM:ppm -compress None
make pnm bitmap drawing PBM:pbm
make pnm greymap photo PGM:pgm
make pnm pixmap photo PPM:ppm
make pnm pixmap16 photo PPM:ppm -depth 16
make wbmp bilevel drawing WBMP:wbmp
make icon small alpha ICO:ico
make icon png256 drawing ICO:ico -filter point -resize 256x256!
make icon cursor alpha CUR:cur
