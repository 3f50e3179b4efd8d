#!/bin/sh
# Rebuilds the BMP fixtures and ImageMagick's reading of each (RGBA, 8 bits
# a channel, top row first). Needs ImageMagick 6's convert.
set -e
cd "$(dirname "$0")"
C=${CONVERT:-/usr/bin/convert}
SRC="-size 13x7 gradient:red-blue ( -size 13x7 gradient:lime-black ) -compose Screen -composite"
$C $SRC -colors 12 -compress RLE BMP3:rle8.bmp
$C -size 40x9 xc:white -fill red -draw "rectangle 5,2 30,6" -fill blue -draw "point 39,8" -type palette \
  -compress RLE BMP3:rle8_runs.bmp
$C $SRC -define bmp:subtype=RGB565 rgb565.bmp
$C $SRC -define bmp:subtype=RGB555 rgb555.bmp
$C $SRC BMP2:os2_24.bmp
$C $SRC -colors 12 -type palette BMP2:os2_8.bmp
$C $SRC -define bmp:format=bmp4 v4_24.bmp
$C $SRC \( -size 13x7 xc:white -fill black -draw "rectangle 0,0 4,2" -draw "point 12,6" \) -alpha off \
  -compose CopyOpacity -composite -type TrueColorAlpha argb32.bmp
$C -size 13x7 gradient:red-blue \( -size 13x7 xc:white -fill black -draw "rectangle 0,0 4,2" \) -alpha off \
  -compose CopyOpacity -composite -define bmp:subtype=ARGB1555 argb1555.bmp
for f in *.bmp; do $C "$f" -depth 8 "RGBA:${f%.bmp}.rgba"; done
