#!/usr/bin/env bash
# q73fit report over a known record of three stations, looked at in a real browser: the HTML
# rendered by headless Chromium, photographed and printed to PDF, whose text must hold the
# figures, every device and every failed attempt; the same record with one field changed gives
# the red top and exit 1; the CSV and the JSON hold the same; wrong input is refused by name.
set -u
q73fit=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/cli_test_support.sh"
shots=$(cd "$here/.." && pwd)/build/screenshots
mkdir -p "$shots"

station=$work/station
mkdir -p "$station"
cp "$q73fit" "$station/"
printf 'record_folder=records\n' >"$station/Q73_Fit.ini"
python3 "$here/report_record.py" "$station/records"
export XDG_DOCUMENTS_DIR=$work/docs
mkdir -p "$XDG_DOCUMENTS_DIR"
q=$station/q73fit

# Chromium as these machines can run it: no sandbox as root, no /dev/shm needed (a fresh root
# may have none), nothing from the network.
browser() {  # what... file
  rm -rf "$work/profile"
  timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-dev-shm-usage --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile" "$@" >/dev/null 2>&1
}
pdf_text() {  # html → the PDF's text in reading order, each run of blanks one blank
  browser --no-pdf-header-footer --print-to-pdf="$work/print.pdf" "file://$1"
  pdftotext -raw "$work/print.pdf" - | tr -s " "
}

# --- The period of the whole record: every station, every lot.
expect_status 0 "the report of 2026-12-01 to 2026-12-03" \
  "$q" report --from 2026-12-01 --to 2026-12-03 --html "$work/r.html" --csv "$work/r.csv" --json
cp "$work/out" "$work/r.json"
grep -qx "生产记录报告:$work/r.html" "$work/err" || fail "where the HTML went: $(cat "$work/err")"
browser --screenshot="$shots/report.png" --window-size=1280,2600 "file://$work/r.html"
[ -s "$shots/report.png" ] || fail "no screenshot of the report"
text=$(pdf_text "$work/r.html")
pages=$(pdfinfo "$work/print.pdf" | sed -n 's/^Pages: *//p')
[ "${pages:-0}" -ge 2 ] || fail "the report prints on $pages pages"
# The figures, as the known record makes them; cells wrap, so the text is read without blanks.
flat=$(tr -d ' \n' <<<"$text")
for figure in "烧录次数12" "失败的次数3" "未结束的次数1" "烧录过但从未成功的设备3" \
  "成功烧录不止一次且内容不同的设备1" "没有序列号的烧录1次(其中成功1次)" "不重复)6" \
  "第一次烧录就成功的设备5" "烧录过的设备)55.5%"; do
  grep -qE "${figure//[()]/.}([^0-9]|$)" <<<"$flat" || fail "the figure $figure"
done
for serial in SN001 SN002 SN003 SN004 SN005 SN006 SN007 SN008 SN009; do
  grep -q "$serial" <<<"$text" || fail "the device $serial is not in the printed report"
done
# Every attempt that did not succeed, whole: what the tool said, its markup shown as text.
for failure in "verify failed at 0xB000" "<script>alert(1)</script> & \"x\"" "找不到工具" \
  "=cmd|' /C calc'!A0" "程序在烧录过程中结束了"; do
  grep -qF -- "${failure// /}" <<<"$flat" || fail "the failed attempt's \"$failure\""
done
grep -qF "烧录记录已检查" <<<"$text" || fail "the check of the record is not said"
grep -qE "^ ?1 ?/ ?$pages ?$" <<<"$text" || fail "no page number in the footer"
pdftotext -f "$pages" -l "$pages" "$work/print.pdf" - | grep -q "审核与批准" ||
  fail "the sign-off is not on the last page"
for chain in $(python3 -c '
import json,sys
for r in json.load(open(sys.argv[1]))["records"]: print(r["last_chain"])' "$work/r.json"); do
  grep -q "$chain" <<<"$flat" || fail "the chain's last link $chain"
done

# The JSON and the CSV: the same figures and rows.
python3 - "$work/r.json" "$work/r.csv" <<'PY' || fail "the JSON and the CSV"
import csv, json, sys
report = json.load(open(sys.argv[1]))
assert report["verified"] is True, report["problems"]
assert report["figures"] == {
    "devices_burnt": 6, "devices_needing_reburn": 0, "devices_never_burnt": 3,
    "attempts": 12, "succeeded": 8, "failed": 3, "unfinished": 1,
    "devices_burnt_again_with_other_bytes": 1, "devices_succeeded_after_failing": 1,
    "devices_first_pass": 5, "first_pass_yield": 0.5555,
    "devices_without_lot": 0, "devices_gtin_unknown": 0,
    "attempts_without_serial": 1, "successes_without_serial": 1,
    "attempts_time_in_doubt": 0}, report["figures"]
assert [d["serial"] for d in report["devices"]] == ["SN00%d" % i for i in range(1, 10)]
sn1 = report["devices"][0]
assert sn1["station"] == "LINE-2" and len(sn1["burnt_contents"]) == 2, sn1
assert [(a["serial"], a["outcome"]) for a in report["unsuccessful_attempts"]] == [
    ("SN002", "失败"), ("SN005", "未结束"), ("SN007", "找不到工具"), ("SN006", "失败")]
assert [s["name"] for s in report["by_station"]] == ["LINE-1", "LINE-2", "LINE-3"]
assert [(d["day"], d["attempts"]) for d in report["per_day"]] == [
    ("2026-12-01", 4), ("2026-12-02", 4), ("2026-12-03", 4)], report["per_day"]
assert report["records"][2]["pending_lines"] == 1
raw = open(sys.argv[2], "rb").read()
assert raw.startswith(b"\xef\xbb\xbf")
rows = list(csv.reader(raw.decode("utf-8-sig").splitlines()))
blocks, block = [], []
for row in rows:
    if row:
        block.append(row)
    else:
        blocks.append(block); block = []
blocks.append(block)
figures = dict(r for r in blocks[2][2:])
assert figures["烧录次数"] == "12" and figures["失败的次数"] == "3", figures
devices = blocks[5][2:]
assert [d[0] for d in devices] == [d["serial"] for d in report["devices"]]
failed = blocks[6][2:]
assert len(failed) == 4 and blocks[6][1][-1] == "链", blocks[6][1]
note = [r for r in failed if r[14] == "SN006"][0][11]
assert note == "'=cmd|' /C calc'!A0", note  # A formula stays text.
PY

# --- A lot, into the documents folder, named after the choice; again beside it, never over.
expect_status 0 "the report of lot LOT-A" "$q" report --lot LOT-A
report=$XDG_DOCUMENTS_DIR/生产记录-批号LOT-A.html
[ "$(head -n 1 "$work/out")" = "生产记录报告:$report" ] || fail "the lot's report: $(cat "$work/out")"
[ "$(sed -n 2p "$work/out")" = "报告文件的 SHA-256:$(sha256sum "$report" | cut -d' ' -f1)" ] ||
  fail "the lot's report's SHA-256: $(cat "$work/out")"
grep -q "SN004" "$report" && fail "lot LOT-A holds LOT-B's SN004"
expect_status 0 "the report of lot LOT-A again" "$q" report --lot LOT-A --station LINE-1 --station LINE-2
[ -f "$XDG_DOCUMENTS_DIR/生产记录-批号LOT-A-LINE-1-LINE-2.html" ] || fail "two stations: $(cat "$work/out")"
expect_status 0 "the report of lot LOT-A a third time" "$q" report --lot LOT-A
[ "$(head -n 1 "$work/out")" = "生产记录报告:$XDG_DOCUMENTS_DIR/生产记录-批号LOT-A-2.html" ] ||
  fail "an earlier report is kept: $(cat "$work/out")"

# --- Nothing chosen, and input that is no choice: no file, the reason, exit 1 or 2.
before=$(ls "$XDG_DOCUMENTS_DIR" | wc -l)
expect_status 1 "an unknown lot" "$q" report --lot LOT-X
grep -qx "所选的范围里没有烧录(批号 LOT-X,所有工位),没有写报告" "$work/err" || fail "an unknown lot: $(cat "$work/err")"
expect_status 1 "today, in a record of December 2026's first days" "$q" report
grep -qx "所选的范围里没有烧录($(date +%F),所有工位),没有写报告" "$work/err" || fail "today: $(cat "$work/err")"
expect_status 2 "a month that is none" "$q" report --from 2026-13-01
grep -qx "q73fit: --from 不是日期:2026-13-01(要写成 YYYY-MM-DD,例如 2026-12-15)" "$work/err" ||
  fail "a month that is none: $(cat "$work/err")"
expect_status 2 "a period backwards" "$q" report --from 2026-12-03 --to 2026-12-01
expect_status 2 "an empty lot" "$q" report --lot ""
[ "$(ls "$XDG_DOCUMENTS_DIR" | wc -l)" -eq "$before" ] || fail "a refused report wrote a file"

# --- A line being written meanwhile: left out, and the line read to is said.
printf '2026-12-03T13:00:00+08:00,4200,成功,0,C:\\x.hex' >>"$station/records/burns-LINE-1.csv"
expect_status 0 "a record with a line being written" "$q" report --from 2026-12-01 --to 2026-12-03 --json
python3 -c '
import json,sys
r = json.load(open(sys.argv[1]))
assert r["records"][0]["lines"] == 7 and r["figures"]["attempts"] == 12, r["records"][0]' "$work/out" ||
  fail "the line being written"

# --- One field changed: the red top, the line named, exit 1, and the report still written.
sed -i 's/verify failed at 0xB000/verify passed at 0xB000/' "$station/records/burns-LINE-1.csv"
expect_status 1 "a changed record" "$q" report --from 2026-12-01 --to 2026-12-03 --html "$work/bad.html"
grep -q "^烧录记录没有通过检查" "$work/err" || fail "the changed record on stderr: $(cat "$work/err")"
text=$(pdf_text "$work/bad.html")
grep -qF "生产记录报告(烧录记录没有通过检查)" <<<"$text" || fail "the title does not say the record did not verify"
grep -qF "烧录记录没有通过检查:" <<<"$text" || fail "the red top is not printed"
grep -qF "burns-LINE-1.csv:第3行不对" <<<"$(tr -d ' \n' <<<"$text")" ||
  fail "the broken line is not named"
grep -q 'class="alarm"' "$work/bad.html" || fail "no red top in the HTML"
browser --screenshot="$shots/report-not-verified.png" --window-size=1280,900 "file://$work/bad.html"

# --- A journal waiting: the record is not whole, exit 1.
sed -i 's/verify passed at 0xB000/verify failed at 0xB000/' "$station/records/burns-LINE-1.csv"
expect_status 0 "the record put back" "$q" report --from 2026-12-01 --to 2026-12-03 --json
mkdir -p "$station/records/journal"
head -n 1 "$station/records/burns-LINE-3.csv" >"$station/records/journal/LINE-3-20261203150000-42-1.csv"
printf '2026-12-03T15:00:00+08:00,0,,,C:\\Q73_Fit\\dst_q73_parameters.hex,%s,,carol,LINE-3,,,,,,SN010,04012345678901,LOT-A,\r\n' \
  "$(printf 'a1%.0s' $(seq 32))" >>"$station/records/journal/LINE-3-20261203150000-42-1.csv"
expect_status 1 "a journal waiting" "$q" report --lot LOT-A --json
python3 -c '
import json,sys
r = json.load(open(sys.argv[1]))
assert not r["verified"] and r["problems"][0].startswith("有一次烧录还在日志里,没有进烧录记录:工位 LINE-3,2026-12-03T15:00:00+08:00"), r["problems"]
assert r["unsuccessful_attempts"][-1]["serial"] == "SN010"' "$work/out" || fail "a journal waiting: $(cat "$work/err")"

# --- A report is never written into the record folder, nor under a record's name.
expect_status 2 "a report into the record folder" "$q" report --from 2026-12-01 --to 2026-12-03 \
  --csv "$station/records/report.csv"
grep -q "^q73fit: 报告不能写进烧录记录文件夹" "$work/err" || fail "into the record folder: $(cat "$work/err")"
expect_status 2 "a report under a record's name" "$q" report --from 2026-12-01 --to 2026-12-03 \
  --csv "$work/burns-LINE-2.csv"
grep -q "^q73fit: 报告的文件名不能是 burns-….csv" "$work/err" || fail "a record's name: $(cat "$work/err")"
[ -e "$station/records/report.csv" ] || [ -e "$work/burns-LINE-2.csv" ] && fail "a refused report was written"
expect_status 1 "the report into a full output" sh -c '"$1" report --from 2026-12-01 --to 2026-12-03 --json >/dev/full' _ "$q"

# --- A cell too long for its table (a tool's 3,000-character line, a path 40 folders deep): cut
# there, whole in the appendix; the times and serial numbers beside it stay on one line.
rm -f "$station/records/journal/"*.csv
python3 "$here/report_record.py" "$station/records" --long
expect_status 0 "the report of a long cell" "$q" report --from 2026-12-04 --to 2026-12-04 --html "$work/long.html"
grep -q "附录:表格中截短的文字全文" "$work/long.html" || fail "no appendix in the report of a long cell"
grep -q "ERROR: verify failed at 0xB000</li>" "$work/long.html" || fail "the long line is not whole in the appendix"
browser --screenshot="$shots/report-long-cell.png" --window-size=1280,3000 "file://$work/long.html"
[ -s "$shots/report-long-cell.png" ] || fail "no screenshot of the report of a long cell"
text=$(pdf_text "$work/long.html")
grep -qE "2026-12-04 16:00:00 \+08:00" <<<"$text" || fail "the time is wrapped in the printed report"
grep -q "SN0099999999" <<<"$text" || fail "the serial number is wrapped in the printed report"

finish "q73fit report"
