#!/usr/bin/env bash
# The pictures of the desktop programs in docs/: the built programs run on
# a new installation filled with the demonstration plant, under a virtual
# display, driven by keyboard as an engineer would, and photographed.
#   scripts/screenshots.sh        (after a build in build/, or BUILD_DIR=…)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${BUILD_DIR:-build}")
docs=$PWD/docs
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (scripts/deps.sh)" >&2; exit 1; }
done

# A fixed folder, since the pictures show paths beneath it: a picture then
# changes only when its window does.
work=/tmp/velmori-screenshots
rm -rf -- "$work"
mkdir -m 700 -- "$work"
trap 'rm -rf -- "$work"' EXIT
"$build/bin/mkinstall" "$work/install" >/dev/null
"$work/install/demo-setup" fill "$work/install" "$work" "$(date +%Y/%m/%d) 00:00" --no-excel >/dev/null

cat >"$work/shoot.sh" <<SHOOT
set -euo pipefail
grab=$build/tool-bin/screengrab
cd "$work/install"
./設定 S & settei=\$!
trap 'kill \$settei 2>/dev/null || true' EXIT
menu=\$(timeout 30 xdotool search --sync --name '^設定\$' | head -1)
sleep 1  # painted
"\$grab" "$docs/settei-menu.png"

# 見出項目 is the second button: Tab from the first, then Space.
xdotool windowfocus --sync "\$menu"
xdotool key Tab space
dialog=\$(timeout 30 xdotool search --sync --name '^見出し項目\$' | head -1)
sleep 1
eval "\$(xdotool getwindowgeometry --shell "\$dialog")"
"\$grab" "$docs/settei-koumoku.png" "\$X" "\$Y" "\$WIDTH" "\$HEIGHT"

# Photographs the dialog captioned \$1 into docs/\$2 once it stands, and
# leaves the keyboard with it (\$window).
shoot() {
  window=\$(timeout 30 xdotool search --sync --name "^\$1\$" | head -1)
  xdotool windowfocus --sync "\$window"
  sleep 1
  eval "\$(xdotool getwindowgeometry --shell "\$window")"
  "\$grab" "$docs/\$2" "\$X" "\$Y" "\$WIDTH" "\$HEIGHT"
}

# Back on the menu, 初期設定 is the button before 見出項目, 保守 four after
# it; in 保守 the tab key reaches ファイル出力 eighth and 印鑑欄設定 next.
xdotool key Escape
xdotool windowfocus --sync "\$menu"
xdotool key shift+Tab space
shoot 初期設定 settei-simekiri.png
xdotool key Escape
xdotool windowfocus --sync "\$menu"
xdotool key Tab Tab Tab Tab space
shoot 保守 settei-mente.png
mente=\$window
xdotool key Tab Tab Tab Tab Tab Tab Tab Tab space
shoot ファイル出力設定 settei-csvout.png
xdotool key Escape
xdotool windowfocus --sync "\$mente"
xdotool key Tab space
shoot 印鑑欄設定 settei-inkan.png

# Back in 保守 the tab key reaches データクリア ninth from 印鑑欄設定; the
# menu's focus stays on 保守, and 収集設定 and エンジニアツール follow it.
xdotool key Escape
xdotool windowfocus --sync "\$mente"
xdotool key Tab Tab Tab Tab Tab Tab Tab Tab Tab space
shoot データクリア画面 settei-dataclear.png
xdotool key Escape
xdotool windowfocus --sync "\$mente"
xdotool key Escape
xdotool windowfocus --sync "\$menu"
# タグマスター情報 two buttons before 保守 shows the plant's first tag.
xdotool key shift+Tab shift+Tab space
shoot タグマスター情報 settei-tag.png
xdotool key Escape
xdotool windowfocus --sync "\$menu"
# ページレイアウト is the button after タグマスター情報, 保守 after it, where
# the tab key reaches 印刷ﾍﾟｰｼﾞ設定 tenth.
xdotool key Tab space
shoot ページレイアウト settei-jyoho.png
xdotool key Escape
xdotool windowfocus --sync "\$menu"
xdotool key Tab space
mente=\$(timeout 30 xdotool search --sync --name '^保守\$' | head -1)
xdotool windowfocus --sync "\$mente"
sleep 1
xdotool key Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab space
shoot 印刷ページ設定 settei-pageout.png
xdotool key Escape
xdotool windowfocus --sync "\$mente"
xdotool key Escape
xdotool windowfocus --sync "\$menu"
# 収集設定 is the button after 保守, エンジニアツール after it.
xdotool key Tab space
shoot 収集設定 settei-syusyu.png
xdotool key Escape
xdotool windowfocus --sync "\$menu"
xdotool key Tab space
shoot エンジニアツール settei-engineer.png
xdotool key space
shoot 確認 settei-fd.png
SHOOT
xvfb-run -a -s '-screen 0 1024x768x24' bash "$work/shoot.sh"
echo "screenshots: $docs/settei-{menu,koumoku,simekiri,mente,csvout,inkan,dataclear,tag,jyoho,pageout,syusyu,engineer,fd}.png"
