#!/usr/bin/env bash
# Redraws the pictures and records the welcome message of the sample package.
# The results are kept in examples/sample, so packing the sample needs none of
# these programs; run this only to change them. Needs ImageMagick, espeak-ng
# and lame.
set -euo pipefail
cd "$(dirname "$0")/sample"
font=DejaVu-Sans-Bold

# The banner: 250 x 45, shown from its top-left corner without stretching.
convert -size 250x45 gradient:'#1b5e20'-'#66bb6a' \
    -font "$font" -fill white -pointsize 16 -gravity northwest -annotate +10+4 "Quillon Sample Tools" \
    -pointsize 10 -annotate +10+27 "News, updates and help: click here" \
    -colors 64 -type palette BMP3:media/banner.bmp

# The picture of the closing page.
convert -size 200x120 gradient:'#fff8e1'-'#ffcc80' -font "$font" -fill '#1b5e20' -pointsize 22 \
    -gravity center -annotate +0+0 "Thank you!" -quality 85 media/thanks.jpg

# The welcome message, spoken and kept small: mono, 16 kHz, 24 kbit/s.
espeak-ng -v en -s 150 -w /tmp/wizard.$$.wav \
    "Welcome to the Quillon sample installer. Please read the licence agreement to its end, then press Accept."
lame --quiet -m m --resample 16 -b 24 /tmp/wizard.$$.wav media/wizard.mp3
rm -f /tmp/wizard.$$.wav

# The icon the sample's shortcut shows.
convert -size 32x32 xc:'#1b5e20' -font "$font" -fill white -pointsize 22 -gravity center \
    -annotate +0+0 "Q" \( +clone -resize 16x16 \) payload/quillon.ico
