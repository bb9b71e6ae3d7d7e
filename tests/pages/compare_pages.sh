#!/usr/bin/env bash
# Renders closing pages in our HTML view (the Windows build under Wine) and
# in headless Chromium, and saves each pair side by side as a PNG file for a
# person to compare: ours on the left, Chromium's on the right.
#
#   tests/pages/compare_pages.sh [BUILD_TREE] [PAGE...]
#
# BUILD_TREE is a Windows tree (default build/win64, the width this machine
# runs); the pages default to the sample's goodbye.htm and the pages beside
# this script. The pictures land in BUILD_TREE/page-compare/. Needs Debian's
# chromium, fonts-liberation (the faces both sides draw Times New Roman,
# Arial and Courier New with) and fonts-wqy-zenhei (Chinese and Japanese);
# installs them when missing and run as root. Not part of ./test.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tree=${1:-build/$("$root/scripts/wine.sh" --pick)}
shift || true
pages=("$@")
[ ${#pages[@]} -gt 0 ] || pages=("$root/examples/sample/media/goodbye.htm" "$here/thanks_utf8.htm" "$here/release_notes.htm")
width=575
height=620

case $tree in
*win32*) width_name=win32 ;;
*) width_name=win64 ;;
esac
cd "$root"

needed=(chromium fonts-liberation fonts-wqy-zenhei imagemagick xvfb)
missing=()
for p in "${needed[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    [ "$(id -u)" -eq 0 ] || { echo "needs: ${missing[*]} (apt-get install them)" >&2; exit 1; }
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

ninja -C "$tree" render_page >/dev/null
out=$root/$tree/page-compare
mkdir -p "$out"

# A prefix of its own whose fonts match Chromium's: the Liberation faces
# stand for the Windows ones, and a CJK face joins the fonts folder.
export WINEPREFIX=$out/wineprefix WINEDEBUG=-all
scripts/wine.sh "$width_name" cmd /c exit 0 >/dev/null 2>&1 || true
fonts=$WINEPREFIX/drive_c/windows/Fonts
mkdir -p "$fonts"
for font in /usr/share/fonts/truetype/liberation/*.ttf /usr/share/fonts/truetype/wqy/wqy-zenhei.ttc; do
    [ -e "$font" ] && ln -sf "$font" "$fonts/"
done
for pair in "Times New Roman=Liberation Serif" "Arial=Liberation Sans" "Courier New=Liberation Mono"; do
    scripts/wine.sh "$width_name" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${pair%%=*}" /d "${pair#*=}" /f \
        >/dev/null 2>&1
done

# Smoothed text, as Windows draws it by default and Chromium does.
scripts/wine.sh "$width_name" reg add 'HKCU\Control Panel\Desktop' /v FontSmoothing /d 2 /f >/dev/null 2>&1
scripts/wine.sh "$width_name" reg add 'HKCU\Control Panel\Desktop' /v FontSmoothingType /t REG_DWORD /d 1 /f \
    >/dev/null 2>&1

windows_path() { echo "Z:${1//\//\\}"; }

for page in "${pages[@]}"; do
    name=$(basename "${page%.*}")
    xvfb-run -a -s "-screen 0 1280x1024x24" scripts/wine.sh "$width_name" --display "$tree/tests/render_page.exe" \
        "$(windows_path "$page")" "$(windows_path "$out/$name-ours.bmp")" $width $height
    convert "$out/$name-ours.bmp" "$out/$name-ours.png"
    chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --force-device-scale-factor=1 \
        --window-size=$width,$height --screenshot="$out/$name-chromium.png" "file://$page" >/dev/null 2>&1
    convert "$out/$name-ours.png" -size 8x$height xc:'#808080' "$out/$name-chromium.png" +append "$out/$name.png"
    echo "$out/$name.png"
done
