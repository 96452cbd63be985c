#!/usr/bin/env bash
# A lot worked on by two stations and a supervisor's computer, each q73fit under a computer name of
# its own (a UTS namespace, as root), into one record folder: a lot of 3 opened, burns within it,
# a label of another lot and of another product refused, a HEX file not the lot's refused, a
# label without a lot recorded with the lot's, the target reached and raised, a re-burn that does
# not add, a station pinned to a lot, two supervisors opening the same lot at once, lots.csv
# changed by hand, and the release: refused while a device needs a re-burn, signed, and a line
# deleted after it failing verify-record; the counts of lot --json against the report's.
set -u
q73fit=$1 example=$2 simulator=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/cli_test_support.sh"

make_stations lots LINE-A LINE-B QA-PC
on() {  # station, q73fit's arguments...
  local station=$1; shift
  "${as_station[@]}" "$station" env XDG_DATA_HOME="$work/$station/data" \
    "$work/$station/program/q73fit" "$@"
}
expect() {  # expected status, what, station, q73fit's arguments...
  local expected=$1 what=$2; shift 2
  expect_status "$expected" "$what" on "$@"
}
said() {  # what, text expected on stderr
  grep -qF -- "$2" "$work/err" || fail "$1: stderr should say \"$2\": $(cat "$work/err")"
}
gtin=04012345678901 other_gtin=04012345678918
udi() { echo "(01)${3:-$gtin}(21)$1${2:+(10)$2}"; }
lot_json() {  # station: lot --lot L2612A --json into $work/lot.json
  expect 0 "lot --json on $1" "$1" lot --lot L2612A --json
  cp "$work/out" "$work/lot.json"
}
field() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["lots"][0][sys.argv[2]])' "$work/lot.json" "$1"; }

expect 0 "no lot yet" LINE-A lot
grep -qF "没有开着的生产批" "$work/out" || fail "no lot said: $(cat "$work/out")"
expect 1 "a lot of a GTIN with a wrong check digit" QA-PC lot open --lot L2612A --gtin 04012345678902 --target 3
expect 2 "a lot without a target" QA-PC lot open --lot L2612A --gtin "$gtin"
# Two supervisors open the same lot at once: one line, one refusal.
on QA-PC lot open --lot L2612A --gtin "$gtin" --target 3 --hex "$work/fit.hex" --operator 王五 \
  >"$work/open1.out" 2>"$work/open1.err" &
first=$!
on LINE-B lot open --lot L2612A --gtin "$gtin" --target 3 --hex "$work/fit.hex" \
  >"$work/open2.out" 2>"$work/open2.err"
second=$?
wait "$first"
first=$?
[ $((first + second)) -eq 1 ] || fail "two opens at once: exits $first and $second"
grep -qF "批 L2612A 已经开着" "$work/open1.err" "$work/open2.err" || fail "the second open refused: $(cat "$work/open1.err" "$work/open2.err")"
[ "$(grep -c ',open,L2612A,' "$records/lots.csv")" -eq 1 ] || fail "one open line: $(cat "$records/lots.csv")"

burn() {  # expected status, station, label, hex, more arguments...
  local expected=$1 station=$2 label=$3 hex=$4; shift 4
  expect "$expected" "$station burns $label" "$station" burn "$hex" --serial "$label" --lot L2612A "$@"
}
burn 0 LINE-A "$(udi SN001 L2612A)" "$work/fit.hex"
burn 6 LINE-A "$(udi SN009 L2701)" "$work/fit.hex"
said "a label of another lot" "这台设备属于批 L2701,本工位在做批 L2612A"
burn 6 LINE-B "$(udi SN009 L2612A "$other_gtin")" "$work/fit.hex"
said "a label of another product" "这台设备是产品 $other_gtin"
burn 6 LINE-B "$(udi SN002 L2612A)" "$work/other.hex"
said "a HEX file not the lot's" "不是批 L2612A 要烧录的文件"
# A label without a lot: recorded with the lot's, and said in 备注.
burn 0 LINE-B "$(udi SN002)" "$work/fit.hex"
expect 0 "history on LINE-B" LINE-B history --json
python3 - "$work/out" <<'PY' || fail "the label without a lot recorded with the lot's: $(cat "$work/out")"
import json, sys
line = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")][-1]
assert line["serial"] == "SN002" and line["lot"] == "L2612A", line
assert "批号来自生产批" in line["note"], line
PY
FLASHSIM_EXIT_CODE=3 burn 1 LINE-B "$(udi SN003 L2612A)" "$work/fit.hex"
lot_json LINE-A
[ "$(field burnt)/$(field never_burnt)/$(field target_reached)" = "2/1/False" ] || fail "counts after a failure: $(cat "$work/lot.json")"
# Its re-burn on the same station: attempts of one second on two stations are ordered by the
# station's name, not by when they ended.
burn 0 LINE-B "$(udi SN003 L2612A)" "$work/fit.hex"
# The target reached: a new device refused, one counted burnt again without adding.
burn 6 LINE-B "$(udi SN004 L2612A)" "$work/fit.hex"
said "the target reached" "本批已达到目标数量 3 台"
burn 0 LINE-B "$(udi SN001 L2612A)" "$work/fit.hex"
lot_json LINE-B
[ "$(field burnt)/$(field devices)/$(field target_reached)" = "3/3/True" ] || fail "a re-burn adds nothing: $(cat "$work/lot.json")"
expect 1 "a target lowered" QA-PC lot raise --lot L2612A --target 2 --reason 少做
expect 2 "a target raised without a reason" QA-PC lot raise --lot L2612A --target 4
expect 0 "the target raised" QA-PC lot raise --lot L2612A --target 4 --reason 补单
burn 0 LINE-B "$(udi SN004 L2612A)" "$work/fit.hex"

# The same counts on every station, and the report's.
lot_json LINE-A
expect 0 "the lot's report" QA-PC report --lot L2612A --json
python3 - "$work/lot.json" "$work/out" <<'PY' || fail "lot --json against the report: $(cat "$work/lot.json")"
import json, sys
lot = json.load(open(sys.argv[1], encoding="utf-8"))["lots"][0]
figures = json.load(open(sys.argv[2], encoding="utf-8"))["figures"]
assert (lot["target"], lot["burnt"], lot["failed_now"], lot["never_burnt"]) == (4, 4, 0, 0), lot
assert lot["burnt"] == figures["devices_burnt"], (lot, figures)
assert lot["failed_now"] == figures["devices_needing_reburn"], (lot, figures)
assert lot["never_burnt"] == figures["devices_never_burnt"], (lot, figures)
assert lot["first_pass_yield"] == figures["first_pass_yield"] == 0.75, (lot, figures)
PY
expect 0 "the lot as text" LINE-B lot
grep -qF "批 L2612A:已烧录 4 / 4 台" "$work/out" || fail "the count line: $(cat "$work/out")"
grep -qF "一次通过率 75.0%" "$work/out" || fail "the yield: $(cat "$work/out")"

# A station pinned to the lot burns no other, with or without --lot.
printf 'record_folder=%s\nlot=L2612A\n' "$records" >"$work/LINE-B/program/Q73_Fit.ini"
expect 6 "a pinned station asked for another lot" LINE-B burn "$work/fit.hex" --serial "$(udi SN001 L2612A)" --lot L2701
said "pinned" "本工位固定做批 L2612A"
expect 6 "a pinned station, a label of another lot" LINE-B burn "$work/fit.hex" --serial "$(udi SN005 L2701)"
said "pinned, another lot" "这台设备属于批 L2701"
expect 0 "a pinned station burns its lot" LINE-B burn "$work/fit.hex" --serial "$(udi SN001 L2612A)"

# lots.csv changed by hand: no station burns by it, and nothing more is written into it.
cp "$records/lots.csv" "$work/lots.good"
sed -i 's/,raise,L2612A,,4,/,raise,L2612A,,40,/' "$records/lots.csv"
cmp -s "$records/lots.csv" "$work/lots.good" && fail "the change made"
expect 1 "lot on changed lots" LINE-A lot
said "the changed line" "lots.csv 第 3 行链接不上上一行"
burn 6 LINE-A "$(udi SN001 L2612A)" "$work/fit.hex"
said "burn on changed lots" "不能按生产批烧录"
expect 1 "a close on changed lots" QA-PC lot close --lot L2612A
cp "$work/lots.good" "$records/lots.csv"

# The release: refused while a device needs a re-burn, or for a quantity not made, then signed.
FLASHSIM_EXIT_CODE=3 burn 1 LINE-B "$(udi SN002 L2612A)" "$work/fit.hex"
release=(release --lot L2612A --by 张三 --meaning 放行)
expect 1 "a release while a device needs a re-burn" QA-PC "${release[@]}" --report "$work/r0.json"
said "a device needing a re-burn named" "1 台设备需要重新烧录,不能放行:SN002"
burn 0 LINE-B "$(udi SN002 L2612A)" "$work/fit.hex"
expect 1 "a release of fewer without a reason" QA-PC "${release[@]}" --quantity 3 --report "$work/r0.json"
expect 1 "a release of more than were made" QA-PC "${release[@]}" --quantity 5 --report "$work/r0.json"
expect 2 "a release without its signer" QA-PC release --lot L2612A --meaning 放行
grep -q ',release,' "$records/lots.csv" && fail "a refused release written: $(cat "$records/lots.csv")"
expect 0 "the release" QA-PC "${release[@]}" --report "$work/release.json"
grep -qF "已放行批 L2612A:4 台(已烧录 4 台),放行人 张三,含义 放行" "$work/out" || fail "the release said: $(cat "$work/out")"
expect 0 "verify-record --all after the release" QA-PC verify-record --all
expect 0 "the report after the release" LINE-B report --lot L2612A --json --html "$work/released.html"
python3 - "$work/out" "$work/release.json" <<'PY' || fail "the release in the report: $(head -c 2000 "$work/out")"
import hashlib, json, sys
report = json.loads(open(sys.argv[1], encoding="utf-8").read().splitlines()[0])
release = report["lot"]["lines"][-1]
assert release["action"] == "release" and release["signer"] == "张三" and release["meaning"] == "放行", release
assert (release["released"], release["made"], release["heads_held"]) == (4, 4, True), release
assert release["report_sha256"] == hashlib.sha256(open(sys.argv[2], "rb").read()).hexdigest(), release
assert sorted(h.split("=")[0] for h in release["heads"].split(";")) == ["LINE-A", "LINE-B"], release
kept = json.load(open(sys.argv[2], encoding="utf-8"))
assert kept["figures"]["devices_burnt"] == 4 and kept["verified"], kept["figures"]
PY
grep -qF "放行时各工位记录的最后一行仍在原位" "$work/released.html" || fail "the release held, in the HTML"
# A line deleted after the release: verify-record fails and the report says so.
cp "$records/burns-LINE-A.csv" "$work/line-a.good"
head -n -1 "$work/line-a.good" >"$records/burns-LINE-A.csv"
expect 1 "verify-record --all after a line deleted" QA-PC verify-record --all
said "the released head gone" "放行时记下的工位 LINE-A 记录第"
expect 1 "the report after a line deleted" LINE-B report --lot L2612A --html "$work/deleted.html"
grep -qF "放行后有行被删除或改写" "$work/deleted.html" || fail "the release not held, in the HTML"
cp "$work/line-a.good" "$records/burns-LINE-A.csv"

expect 0 "the lot closed" QA-PC lot close --lot L2612A
burn 6 LINE-A "$(udi SN001 L2612A)" "$work/fit.hex"
said "a closed lot" "没有开着的批 L2612A"
expect 0 "verify-record --all" QA-PC verify-record --all

finish "lots"
