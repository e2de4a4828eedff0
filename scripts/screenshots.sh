#!/usr/bin/env bash
# The pictures in docs/: the desktop programs run on a new installation
# filled with the demonstration plant, under a virtual display, and are
# photographed; the report sheets are the shipped layouts printed full by
# their test and drawn at 50 dpi.
#   scripts/screenshots.sh        (after a build in build/, or BUILD_DIR=…)
#
# A control is pressed by its object name: each program keeps a map of
# where its named controls stand (VELMORI_CONTROL_MAP) and the mouse
# clicks in the middle of the one named, so a changed tab order or a new
# control moves nothing here.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${BUILD_DIR:-build}")
docs=$PWD/docs
for tool in xvfb-run xdotool pdftoppm; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (scripts/deps.sh)" >&2; exit 1; }
done
for built in bin/mkinstall bin/設定 tool-bin/screengrab test-bin/layouts_test; do
  [ -x "$build/$built" ] || { echo "screenshots: $build/$built is missing (build first)" >&2; exit 1; }
done

# A folder of its own each run, so that no other file of that name is
# touched. The pictures show paths beneath it: one re-taken shows another
# folder's name there even when its window did not change.
work=$(mktemp -d /tmp/velmori-screenshots.XXXXXX)
trap 'rm -rf -- "$work"' EXIT

# The sheets: daily A3, monthly A4 and weekly A3.
mkdir -- "$work/sheets"
VELMORI_SAMPLE_SHEETS=$work/sheets "$build/test-bin/layouts_test" \
  --gtest_filter='LayoutsTest.EveryLayoutPrintsAFullSheet' >/dev/null
for sheet in DFmt_A3:daily-a3 MFmt_A4:monthly-a4 WFmt_A3:weekly-a3; do
  pdftoppm -r 50 -png -singlefile "$work/sheets/${sheet%%:*}.pdf" "$docs/${sheet#*:}"
done

"$build/bin/mkinstall" "$work/install" >/dev/null
"$work/install/demo-setup" fill "$work/install" "$work" "$(date +%Y/%m/%d) 00:00" --no-excel >/dev/null
# enginewatch shows the counter tags of the SCADA link: the plant's two
# pulse counters, as an engineer registers them.
printf '[Skarvel]\r\nCounter1=E01_KWH\r\nCounter2=E02_KWH\r\n' >>"$work/install/VELMORI.ini"

cat >"$work/shoot.sh" <<SHOOT
set -euo pipefail
grab=$build/tool-bin/screengrab
map=$work/controls.map
export VELMORI_CONTROL_MAP=\$map
cd "$work/install"

# The window captioned \$1 once it stands (\$window).
await() {
  window=\$(timeout 30 xdotool search --sync --name "^\$1\\\$" | head -1)
  sleep 1  # painted
}

# Photographs the window captioned \$1 into docs/\$2 once it stands, with
# the keyboard, which it keeps (\$window).
shoot() {
  await "\$1"
  xdotool windowfocus --sync "\$window"
  photograph "\$2"
}

# Photographs \$window into docs/\$1.
photograph() {
  eval "\$(xdotool getwindowgeometry --shell "\$window")"
  "\$grab" "$docs/\$1" "\$X" "\$Y" "\$WIDTH" "\$HEIGHT"
}

# Presses the control named \$2 of the window captioned \$1: a click in
# its middle, where the program's map says it stands. The pointer then
# goes to the corner, so that no picture shows a control under it.
press() {
  local at="" tries=0
  until at=\$(awk -F '\t' -v c="\$1" -v n="\$2" \
                '\$1 == c && \$2 == n { print int(\$3 + \$5 / 2), int(\$4 + \$6 / 2); exit }' \
                "\$map" 2>/dev/null) && [ -n "\$at" ]; do
    tries=\$((tries + 1))
    if [ "\$tries" -gt 300 ]; then
      echo "screenshots: no control \$2 in the window \$1" >&2
      exit 1
    fi
    sleep 0.1
  done
  xdotool mousemove \$at click 1 mousemove 0 0
}

# Closes the dialog that has the keyboard (\$window).
leave() {
  xdotool windowfocus --sync "\$window"
  xdotool key Escape
}

xdotool mousemove 0 0
./設定 S & program=\$!
trap 'kill \$program 2>/dev/null || true' EXIT
await 設定
"\$grab" "$docs/settei-menu.png"

press 設定 cmdKoumoku
shoot 見出し項目 settei-koumoku.png
leave
press 設定 cmdGet
shoot 初期設定 settei-simekiri.png
leave
press 設定 cmdDBMake
shoot 保守 settei-mente.png
mente=\$window
press 保守 cmdCsvOut
shoot ファイル出力設定 settei-csvout.png
leave
press 保守 cmdInkan
shoot 印鑑欄設定 settei-inkan.png
leave
press 保守 Command2
shoot データクリア画面 settei-dataclear.png
leave
press 保守 cmdPageOut
shoot 印刷ページ設定 settei-pageout.png
leave
window=\$mente
leave
# タグマスター情報 shows the plant's first tag.
press 設定 cmdTag
shoot タグマスター情報 settei-tag.png
tag=\$window
press タグマスター情報 Command5
shoot 説明一覧 settei-itiran.png
leave
window=\$tag
leave
press 設定 cmdPage
shoot ページレイアウト settei-jyoho.png
leave
press 設定 cmdSyuSettei
shoot 収集設定 settei-syusyu.png
leave
press 設定 cmdEng
shoot エンジニアツール settei-engineer.png
press エンジニアツール Command2
shoot 確認 settei-fd.png
kill \$program
wait \$program || true

# The utilities, each alone and as it opens, before it has the keyboard;
# enginewatch is photographed long before its first look for the engine.
for utility in 再集計:再集計:reaggregate ｺﾝﾊﾞｰﾄ:slotconvert:slotconvert \
               enginewatch:enginewatch:enginewatch; do
  IFS=: read -r caption name picture <<<"\$utility"
  ./\$name & program=\$!
  await "\$caption"
  photograph "\$picture.png"
  kill \$program
  wait \$program || true
done
SHOOT
xvfb-run -a -s '-screen 0 1024x768x24' bash "$work/shoot.sh"
echo "screenshots: $docs/{daily-a3,monthly-a4,weekly-a3}.png"
echo "screenshots: $docs/settei-{menu,koumoku,simekiri,mente,csvout,inkan,dataclear,pageout,tag,itiran,jyoho,syusyu,engineer,fd}.png"
echo "screenshots: $docs/{reaggregate,slotconvert,enginewatch}.png"
