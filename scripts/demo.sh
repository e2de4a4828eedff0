#!/usr/bin/env bash
# Installs what is missing, builds, makes a demonstration installation under
# demo/ and runs the hourly aggregation on yesterday and today up to now,
# with raw data from the stand-in collection engine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
build=${BUILD_DIR:-build}
echo "== building"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

inst=$PWD/demo/install
rm -rf demo
echo "== making the installation $inst"
"$build/bin/mkinstall" "$inst" >/dev/null

echo "== tags"
sqlite3 "$inst/LX_DataBase/Velmori.mdb" <<'SQL'
INSERT INTO M_TAG (TAG, TAG名称, 有効桁, 最大値, 最小値, 大項目NO, 中項目NO, 小項目NO, 単位NO,
  TOTAL_FLG, AVE_FLG, MAX_FLG, MIN_FLG, 収集種別, 種別, P種別, パルスMAX, 換算係数,
  A, B, C, D, E, F, CALC, CellName, ExFlg) VALUES
 ('FLOW_01',  '送水流量',     '0.0',  1000, 0, 1,1,1,1, 1,1,1,1, 1, 1, 0, 0, 0,        0,0,0,0,0,0, '', '', 0),
 ('TEMP_01',  '外気温度',     '0.0',   60, -30, 1,1,1,1, 0,1,1,1, 1, 1, 0, 0, 0,       0,0,0,0,0,0, '', '', 0),
 ('PEAK_01',  '受電電力最大', '0',    1000, 0, 1,1,1,1, 0,0,1,0, 2, 2, 0, 0, 0,        0,0,0,0,0,0, '', '', 0),
 ('KWH_01',   '受電電力量',   '0',  100000, 0, 1,1,1,1, 1,1,1,1, 0, 0, 1, 99999999, 1, 0,0,0,0,0,0, '', '', 0),
 ('PUMP_RUN', 'ポンプ運転時間','0',     60, 0, 1,1,1,1, 1,0,0,0, 4, 0, 6, 0, 0,        0,0,0,0,0,0, '', '', 0),
 ('LEVEL_HB', '水位(1時間前)','0.00', 100, 0, 1,1,1,1, 0,1,1,1, 0, 4, 9, 0, 0,        0,0,0,0,0,0, '', '', 0);
SQL
sqlite3 -separator '  ' "$inst/LX_DataBase/Velmori.mdb" 'SELECT TAG_ID, TAG, TAG名称 FROM M_TAG ORDER BY TAG'

today=$(date +%Y/%m/%d)
yesterday=$(date -d yesterday +%Y/%m/%d)
now_hm=$(date +%H:%M)
echo "== raw minute files from the stand-in engine"
"$build/bin/standin-engine" "$inst" "$yesterday"
"$build/bin/standin-engine" "$inst" "$today" "$now_hm"

echo "== 集計, hour by hour, as the plant runs it"
end=$(date +%s)
t=$(date -d "$yesterday 01:05" +%s)
runs=0
while [ "$t" -le "$end" ]; do
  VELMORI_NOW=$(date -d "@$t" '+%Y/%m/%d %H:%M:%S') "$inst/集計"
  runs=$((runs + 1))
  printf '\r   %d hours aggregated' "$runs"
  t=$((t + 3600))
done
echo

ykey=$(date -d yesterday +%Y/%-m/%-d)
echo "== D_DDAT of $ykey (hours 1..24, total, average, maximum, minimum)"
sqlite3 -header -column "$inst/LX_DataBase/LXData.mdb" \
  "ATTACH '$inst/LX_DataBase/Velmori.mdb' AS m;
   SELECT t.TAG, d.DATA_1, d.DATA_6, d.DATA_12, d.DATA_18, d.DATA_24, d.TOTAL, d.AVE, d.MAX, d.MIN
   FROM D_DDAT d JOIN m.M_TAG t USING (TAG_ID) WHERE d.DATE = '$ykey' ORDER BY t.TAG"
echo "== D_MDAT of $(date +%Y/%-m)"
sqlite3 -header -column "$inst/LX_DataBase/LXData.mdb" \
  "SELECT TAG_ID, DATE, TOTAL, AVE, MAX, MIN FROM D_MDAT ORDER BY DATE, TAG_ID"
echo "== error log"
cat "$inst"/LXLOG/*.TXT 2>/dev/null | iconv -f CP932 -t UTF-8 | tail -5 || true
echo "== the installation is $inst; its databases open with sqlite3"
