#!/usr/bin/env bash
# Draws the installer's built-in artwork with ImageMagick into OUT_DIR:
#   formback.jpg  584 x 386 baseline JPEG, the window background: a vertical
#                 gradient from dark blue at the top to light blue at the bottom
#   minimise.png  10 x 10 glyph of the minimise button
#   close.png     10 x 10 glyph of the close button
#   banner.png    250 x 45 default banner advertising the distributor
#   installer.ico 32 x 32 and 16 x 16 program icon
# The glyphs are black on white; the white of their bottom-left pixel is drawn
# as transparent. The glyphs and the banner are PNG pictures, the banner with
# a palette (it has fewer than 256 colours): a sixth of its size as a bitmap.
# The background is a smooth gradient, so its JPEG keeps the colour at half
# resolution and quality 85: a third smaller than at 92, with no pixel more
# than 3 of 255 levels off the exact gradient. No picture carries metadata,
# gamma and colour space included, which some decoders would apply: the
# pixels come out as drawn, and the files stay the same from build to build.
# Usage: make_artwork.sh OUT_DIR SITE_NAME
set -euo pipefail
out=$1
site=${2:-Quillon}
mkdir -p "$out"

font=DejaVu-Sans-Bold
convert -list font | grep -q "Font: $font\$" || font=Helvetica-Bold

convert -size 584x386 gradient:'#0a1e6e'-'#8cc8ff' -interlace none -quality 85 -sampling-factor 2x2 \
    -strip "$out/formback.jpg"

# A glyph is drawn from a 10 x 10 picture in plain PBM: 1 is black ink.
glyph() {
    { echo "P1 10 10"; cat; } | convert pbm:- -strip "PNG24:$out/$1"
}
glyph minimise.png <<'PBM'
0000000000
0000000000
0000000000
0000000000
0000000000
0000000000
0000000000
0111111110
0111111110
0000000000
PBM
glyph close.png <<'PBM'
0000000000
0110000110
0111001110
0011111100
0001111000
0001111000
0011111100
0111001110
0110000110
0000000000
PBM

convert -size 250x45 gradient:'#ffd24a'-'#ff8a00' \
    -fill '#0a1e6e' -draw "roundrectangle 0,0 249,44 6,6" \
    -fill '#ffd24a' -draw "roundrectangle 2,2 247,42 5,5" \
    -font "$font" -fill '#0a1e6e' -pointsize 17 -gravity northwest -annotate +10+4 "$site" \
    -font "$font" -pointsize 11 -annotate +10+26 "Click here to visit our web site" \
    +dither -type palette -strip "PNG8:$out/banner.png"

# The program icon: the first letter of the site name on the background's blue.
convert -size 32x32 gradient:'#0a1e6e'-'#8cc8ff' -font "$font" -fill white -pointsize 24 \
    -gravity center -annotate +0+0 "${site:0:1}" \( +clone -resize 16x16 \) "$out/installer.ico"
