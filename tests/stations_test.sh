#!/usr/bin/env bash
# Three stations burn into one record folder, each q73fit under a computer name of its own (a
# UTS namespace, as root) and two in another time zone than the third: successes, a tool's
# failure, a tool that draws its progress with CR and ends with why it failed, a re-burn with
# other bytes, a burn without a serial number, q73fit killed with -9 and with SIGTERM during a
# burn, a tool that outlives the wait, a device scanned with its GTIN on one station and typed
# without on another, a device that succeeded and then failed. Then the report's JSON, CSV and
# printed HTML are checked against tests/read_records.py, which reads the CSV files by their
# definition, and q73fit device against the report's devices; verify-record --all passes, and
# again with every station's head noted from the report.
set -u
q73fit=$1 example=$2 simulator=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/cli_test_support.sh"

make_stations "three stations" LINE-A LINE-B LINE-C
zone() { case $1 in LINE-B) echo Europe/Berlin ;; *) echo Asia/Shanghai ;; esac; }
# on STATION COMMAND...: q73fit of that station, as that computer, in its time zone; the same
# process throughout (each step execs the next), so that a signal reaches q73fit itself.
on() {
  local station=$1; shift
  "${as_station[@]}" "$station" env TZ="$(zone "$station")" XDG_DATA_HOME="$work/$station/data" "$@"
}
burn() {  # expected status, station, serial ("" for none), hex, more arguments...
  local expected=$1 station=$2 serial=$3 hex=$4; shift 4
  local args=(burn "$hex")
  [ -n "$serial" ] && args+=(--serial "$serial")
  expect_status "$expected" "$station burns $serial" on "$station" "$work/$station/program/q73fit" "${args[@]}" "$@"
}
gtin=04012345678901
udi() { echo "(01)$gtin(21)$1(10)LOT-7"; }

burn 0 LINE-A "$(udi SN001)" "$work/fit.hex"
FLASHSIM_EXIT_CODE=3 burn 1 LINE-A "$(udi SN002)" "$work/fit.hex"
burn 0 LINE-A "$(udi SN002)" "$work/fit.hex"
burn 0 LINE-B "$(udi SN004)" "$work/fit.hex"
# A programmer that draws its progress with CR and ends with why it failed.
printf '#!/bin/sh\ni=1\nwhile [ $i -le 120 ]; do printf "programming block %%d/120\\r" $i; i=$((i+1)); done\nprintf "ERROR: verify failed at 0xB000\\r\\n"\nexit 2\n' \
  >"$work/LINE-B/program/flashloader.exe"
burn 1 LINE-B "$(udi SN005)" "$work/fit.hex"
grep -q "ERROR: verify failed at 0xB000" "$work/err" || fail "the tool's last words on stderr: $(cat "$work/err")"
cp "$simulator" "$work/LINE-B/program/flashloader.exe"
# Burnt on LINE-A with other bytes: the look before the burn asks first.
burn 6 LINE-B "$(udi SN001)" "$work/other.hex"
burn 0 LINE-B "$(udi SN001)" "$work/other.hex" --yes
burn 0 LINE-B "" "$work/fit.hex"
# q73fit killed during a burn: the next start there records the attempt as 未结束.
"${as_station[@]}" LINE-A env TZ="$(zone LINE-A)" XDG_DATA_HOME="$work/LINE-A/data" \
  FLASHSIM_RUN_MS=2500 FLASHSIM_IMAGE="$work/killed.txt" "$work/LINE-A/program/q73fit" \
  burn "$work/fit.hex" --serial "$(udi SN003)" >/dev/null 2>&1 &
killed=$!
sleep 1
kill -9 "$killed"
wait "$killed" 2>/dev/null
for _ in $(seq 60); do [ -s "$work/killed.txt" ] && break; sleep 0.1; done
sleep 0.3
expect_status 0 "LINE-A starts after the kill" on LINE-A "$work/LINE-A/program/q73fit" history
grep -q "^烧录记录:补记了一次没有结束的烧录:" "$work/err" || fail "the killed burn recorded: $(cat "$work/err")"
burn 0 LINE-C "$(udi SN003)" "$work/fit.hex"
# SIGTERM during a burn: q73fit follows the tool to its end and records it.
"${as_station[@]}" LINE-C env TZ="$(zone LINE-C)" XDG_DATA_HOME="$work/LINE-C/data" \
  FLASHSIM_RUN_MS=2000 "$work/LINE-C/program/q73fit" burn "$work/fit.hex" \
  --serial "$(udi SN006)" >"$work/term.out" 2>"$work/term.err" &
term=$!
sleep 1
kill -TERM "$term"
wait "$term" || fail "SIGTERM during a burn: $(cat "$work/term.err")"
FLASHSIM_EXIT_CODE=5 burn 1 LINE-C "$(udi SN004)" "$work/fit.hex"
# A tool that outlives the wait: two lines, one attempt.
FLASHSIM_RUN_MS=31500 burn 0 LINE-C "$(udi SN007)" "$work/fit.hex"
# Typed without its GTIN on one station, scanned with it on another: one device.
burn 0 LINE-A "SN008" "$work/fit.hex"
burn 0 LINE-B "$(udi SN008)" "$work/fit.hex"
for serial in SN009 SN010 SN011; do
  burn 0 LINE-A "$(udi $serial)" "$work/fit.hex"
done

# The report of every station, from yesterday to tomorrow (three days in either zone).
from=$(date -d yesterday +%F) to=$(date -d tomorrow +%F)
expect_status 0 "the report" on LINE-A "$work/LINE-A/program/q73fit" report --from "$from" --to "$to" \
  --json --csv "$work/r.csv" --html "$work/r.html"
cp "$work/out" "$work/r.json"
python3 "$here/read_records.py" "$records" >"$work/expected.json" || fail "the independent reader"
python3 - "$work/r.json" "$work/r.csv" "$work/expected.json" <<'PY' || fail "the report against the independent reader"
import csv, json, sys
report = json.load(open(sys.argv[1], encoding="utf-8"))
expected = json.load(open(sys.argv[3], encoding="utf-8"))
assert report["verified"], report["problems"]
assert len(report["records"]) == 3, report["records"]
for name, value in expected["figures"].items():
    assert report["figures"][name] == value, (name, report["figures"][name], value)
mine = [{k: d[k] for k in ("serial", "gtin", "gtin_unknown", "state", "attempts", "last_outcome",
                            "last_station", "succeeded_after_failing")}
        | {"burnt_contents": sorted(d["burnt_contents"])} for d in report["devices"]]
assert mine == expected["devices"], (mine, expected["devices"])
assert [(a["serial"], a["outcome"]) for a in report["unsuccessful_attempts"]] == \
    [(a["serial"], a["outcome"]) for a in expected["unsuccessful"]] or \
    sorted((a["serial"], a["outcome"]) for a in report["unsuccessful_attempts"]) == \
    sorted((a["serial"], a["outcome"]) for a in expected["unsuccessful"])
# What this run is known to hold, so that the reader cannot agree with a wrong report by chance.
figures = report["figures"]
assert figures["attempts"] == 17 and figures["unfinished"] == 1, figures
state = {d["serial"]: d["state"] for d in report["devices"]}
assert state["SN004"] == "needs_reburn" and state["SN003"] == "burnt" and state["SN005"] == "never_succeeded", state
assert len([d for d in report["devices"] if d["serial"] == "SN008"]) == 1, report["devices"]
assert [d for d in report["devices"] if d["serial"] == "SN001"][0]["burnt_contents"].__len__() == 2
sn005 = [a for a in report["unsuccessful_attempts"] if a["serial"] == "SN005"][0]
assert sn005["tool_last_output"] == "ERROR: verify failed at 0xB000", sn005
# The CSV: the same figures.
rows = list(csv.reader(open(sys.argv[2], encoding="utf-8-sig", newline="").read().splitlines()))
blocks, block = [], []
for row in rows:
    if row:
        block.append(row)
    else:
        blocks.append(block); block = []
figures_csv = dict(r for r in blocks[2][2:] if len(r) == 2)
assert figures_csv["烧录次数"] == str(figures["attempts"]), figures_csv
assert figures_csv["其中成功的次数"] == str(figures["succeeded"]), figures_csv
assert figures_csv["没有序列号的烧录中成功的次数"] == str(figures["successes_without_serial"]), figures_csv
assert figures_csv[[k for k in figures_csv if k.startswith("需要重新烧录的设备")][0]] == \
    str(figures["devices_needing_reburn"]), figures_csv
PY
# Printed as Chromium prints it: the same figures.
rm -rf "$work/profile"
timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-dev-shm-usage --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync \
  --user-data-dir="$work/profile" --no-pdf-header-footer --print-to-pdf="$work/r.pdf" \
  "file://$work/r.html" >/dev/null 2>&1
flat=$(pdftotext -raw "$work/r.pdf" - | tr -d ' \n')
python3 - "$work/expected.json" "$flat" <<'PY' || fail "the printed report's figures"
import json, sys
figures = json.load(open(sys.argv[1], encoding="utf-8"))["figures"]
text = sys.argv[2]
for label, name in [("烧录次数", "attempts"), ("其中成功的次数", "succeeded"),
                    ("失败的次数", "failed"), ("未结束的次数", "unfinished"),
                    ("烧录过但从未成功的设备", "devices_never_burnt"),
                    ("成功烧录不止一次且内容不同的设备", "devices_burnt_again_with_other_bytes"),
                    ("失败后又烧录成功的设备", "devices_succeeded_after_failing")]:
    assert label + str(figures[name]) in text, (label, figures[name])
PY

# q73fit device says what the report's rows say of each device.
python3 -c '
import json, sys
for d in json.load(open(sys.argv[1], encoding="utf-8"))["devices"]:
    print(d["serial"], d["gtin"] or "-", d["state"])' "$work/r.json" >"$work/rows.txt"
while read -r serial gtin state; do
  on LINE-C "$work/LINE-C/program/q73fit" device "$serial" --json >"$work/device.out" 2>"$work/device.err"
  python3 - "$work/device.out" "$gtin" "$state" <<'PY' || fail "q73fit device $serial $gtin: $(head -c 300 "$work/device.err")"
import json, sys
gtin = "" if sys.argv[2] == "-" else sys.argv[2]
devices = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
if sys.argv[3] == "never_succeeded":
    assert all(d["gtin"] != gtin for d in devices), [(d["gtin"], d["state"]) for d in devices]
else:
    mine = [d for d in devices if d["gtin"] == gtin]
    assert len(mine) == 1, [(d["gtin"], d["state"]) for d in devices]
    device = mine[0]
    assert device["state"] == sys.argv[3], (device["state"], sys.argv[3])
PY
done <"$work/rows.txt"

# verify-record --all passes, and with every station's head as the report gives it.
expect_status 0 "verify-record --all" on LINE-B "$work/LINE-B/program/q73fit" verify-record --all
heads=$(python3 -c '
import json, sys
for r in json.load(open(sys.argv[1], encoding="utf-8"))["records"]:
    print("--head", r["station"] + "=" + r["last_chain"])' "$work/r.json")
# shellcheck disable=SC2086
expect_status 0 "verify-record --all with the heads" on LINE-B "$work/LINE-B/program/q73fit" verify-record --all $heads
[ "$(grep -c "记下的链 .* 在第 [0-9]* 行" "$work/out")" -eq 3 ] || fail "the heads found: $(cat "$work/out")"

finish "three stations"
