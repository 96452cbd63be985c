#!/usr/bin/env bash
# q73fit as a script would use it, past the happy path: wrong input told and never burnt
# without a word, the device a burn went into, one programmer per computer whatever stands in
# the lock file's place, and only the programmer the administrator approved.
set -u
q73fit=$1 example=$2 simulator=$3
source "$(dirname "$0")/cli_test_support.sh"

# A station: q73fit with the template and the simulator beside it as flashloader.exe.
station=$work/station
mkdir -p "$station"
cp "$q73fit" "$(dirname "$q73fit")/q73_parameters.hex" "$station/"
cp "$simulator" "$station/flashloader.exe"
q=$station/q73fit
record=$XDG_DATA_HOME/q73fit/burns-$(hostname).csv
lines() { [ -f "$record" ] && wc -l <"$record" || echo 0; }

# --- Values that are not bytes: told, burnt as before (atoi's low byte), exit 3.
sed -E 's/"mem3:[0-9]+ [0-9]+ [0-9]+ /"mem3:300 -5 abc /' "$example" >"$work/odd.txt"
expect_status 3 "import with odd values" "$q" import "$work/odd.txt" --output "$work/odd.hex"
grep -qx 'mem3:3 个值不是 0 到 255 的整数:第 1 个 "300" 写成 44,第 2 个 "-5" 写成 251,第 3 个 "abc" 写成 0' "$work/err" ||
  fail "the odd values on stderr: $(cat "$work/err")"
grep -q "^:10C800002CFB00" "$work/odd.hex" || fail "the odd values' bytes: $(grep '^:10C800' "$work/odd.hex")"
expect_status 3 "records with odd values" "$q" records "$work/odd.txt"
grep -q '^mem3:3 个值不是 0 到 255 的整数' "$work/err" || fail "records: $(cat "$work/err")"

# --- An odd value among 97 to 100 reaches no device: told once as not written, no exit 3, and
# a burn does not ask about it.
python3 - "$example" "$work/last4.txt" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
def odd99(match):
    values = match.group(2).split(" ")
    values[98] = "300"
    return match.group(1) + " ".join(values) + '"'
open(sys.argv[2], "w", encoding="utf-8").write(re.sub(r'("mem4:)([^"]*)"', odd99, text, count=1))
PY
expect_status 0 "import with an odd value 99" "$q" import "$work/last4.txt" --output "$work/last4.hex"
[ "$(cat "$work/err")" = 'mem4 第 99 个 "300" 不写入设备(每个存储区只有前 96 个值写入设备)' ] ||
  fail "the value not burnt on stderr: $(cat "$work/err")"
expect_status 0 "records with an odd value 99" "$q" records "$work/last4.txt"
expect_status 0 "a burn with an odd value 99" "$q" burn "$work/last4.hex"

# --- Not a parameter file: nothing written, exit 1.
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR' >"$work/photo.png"
for input in "$work/photo.png" /dev/null; do
  rm -f "$work/none.hex"
  expect_status 1 "import of $input" "$q" import "$input" --output "$work/none.hex"
  [ "$(head -n 1 "$work/err")" = "不是 Sonavia 参数文件:$input" ] || fail "import of $input: $(cat "$work/err")"
  [ -e "$work/none.hex" ] && fail "import of $input wrote a file"
done

# --- A section of four million values: its count, and only the start of its list.
python3 - "$work/huge.txt" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write('"mem0:' + "1 " * 4_000_000 + '"')
PY
expect_status 3 "import of a huge section" "$q" import "$work/huge.txt" --output "$work/huge.hex"
[ "$(wc -c <"$work/err")" -lt 400 ] || fail "the huge section on stderr: $(wc -c <"$work/err") bytes"
grep -q "…(共 4,000,000 个值)$" "$work/err" || fail "the huge section's count: $(cat "$work/err")"

# --- Where the window would ask first, q73fit burn starts nothing and exits 6; --yes burns and
# writes why in 备注.
"$q" import "$example" --output "$work/fit.hex" >/dev/null
sed 's/^"mem2:[0-9]* /"mem2:/' "$example" >"$work/short.txt"
"$q" import "$work/short.txt" --output "$work/short.hex" >/dev/null 2>&1
expect_status 0 "a device's first burn" "$q" burn "$work/fit.hex" --serial DEV-1
sed -E 's/"mem1:[0-9]+ /"mem1:7 /' "$example" >"$work/other.txt"
"$q" import "$work/other.txt" --output "$work/other.hex" >/dev/null
note_of_last_line() {
  python3 -c 'import csv,sys; print(list(csv.reader(open(sys.argv[1], encoding="utf-8-sig", newline="")))[-1][11])' "$record"
}
while IFS='|' read -r what file serial burnt doubt; do
  before=$(lines)
  expect_status 6 "$what" "$q" burn "$file" $serial
  grep -q "^$doubt" "$work/err" || fail "$what: the question: $(cat "$work/err")"
  grep -qx "没有开始烧录:窗口会先询问上面的情况。确认无误后可以加 --yes 烧录,原因会写进烧录记录的备注。" "$work/err" ||
    fail "$what: nothing started: $(cat "$work/err")"
  [ -s "$work/out" ] && fail "$what: printed as a start: $(cat "$work/out")"
  [ "$(lines)" -eq "$before" ] || fail "$what: recorded"
  # --yes: burnt (the simulator refuses what is no HEX file), the doubt in 备注.
  expect_status "$burnt" "$what, --yes" "$q" burn "$file" $serial --yes
  case "$(note_of_last_line)" in
    "已确认:$doubt"*) ;;
    *) fail "$what --yes: 备注: $(note_of_last_line)" ;;
  esac
done <<EOF
the blank template|$station/q73_parameters.hex||0|这是空白模板 q73_parameters.hex,不是验配参数。
a rejected section|$work/short.hex||0|mem2 格式不对,该区保留了模板中的值。
odd values|$work/odd.hex||0|mem3:3 个值不是 0 到 255 的整数:
not Intel HEX|$work/photo.png||1|这不是有效的 Intel HEX 文件(第 1 行:
a device burnt before with other bytes|$work/other.hex|--serial DEV-1|0|设备 DEV-1 已于 
EOF
expect_status 0 "the same bytes into the same device" "$q" burn "$work/other.hex" --serial DEV-1
[ "$(note_of_last_line)" = "再次烧录相同参数" ] || fail "the same bytes again: $(note_of_last_line)"

# --- The device: its serial number from a scanned UDI, history --serial, device, device --diff.
udi=$(printf ']d20104012345678901%s\x1d%s' 21UDI-77 10LOT7)
expect_status 0 "a burn with a scanned UDI" "$q" burn "$work/fit.hex" --serial "$udi"
python3 - "$record" <<'PY' || fail "the device's columns: $(tail -n 1 "$record")"
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8-sig", newline="")))
assert rows[0][14:17] == ["设备序列号", "GTIN", "批号"], rows[0]
assert rows[-1][14:17] == ["UDI-77", "04012345678901", "LOT7"], rows[-1]
PY
expect_status 0 "history --serial" "$q" history --serial DEV-1 --json
python3 -c 'import json,sys; rows=[json.loads(l) for l in open(sys.argv[1])]; assert len(rows)==3 and {r["serial"] for r in rows}=={"DEV-1"}, rows' "$work/out" ||
  fail "history --serial: $(cat "$work/out")"
expect_status 0 "device" "$q" device UDI-77
grep -qx "设备序列号:UDI-77" "$work/out" && grep -qx "GTIN:04012345678901" "$work/out" &&
  grep -q "^mem0  0xB000$" "$work/out" || fail "device: $(cat "$work/out")"
expect_status 0 "device --json" "$q" device "$udi" --json
python3 - "$work/out" "$work/fit.hex" <<'PY' || fail "device --json: $(cat "$work/out")"
import hashlib, json, sys
shown = json.load(open(sys.argv[1], encoding="utf-8"))
assert (shown["serial"], shown["gtin"], shown["lot"]) == ("UDI-77", "04012345678901", "LOT7"), shown
assert shown["last_burn"]["sha256"] == hashlib.sha256(open(sys.argv[2], "rb").read()).hexdigest()
assert shown["last_burn"]["outcome"] == "成功"
assert [m["name"] for m in shown["memories"]] == [f"mem{n}" for n in range(6)]
assert shown["memories"][0]["values"][0] == 20
PY
expect_status 0 "device --diff" "$q" device UDI-77 --diff "$work/odd.hex"
grep -qx "mem3\[0\]: [0-9]* → 44" "$work/out" || fail "device --diff: $(cat "$work/out")"
expect_status 1 "a device never burnt" "$q" device NEW-1
grep -qx "设备 NEW-1 还没有成功烧录过(在记录文件夹的烧录记录里)" "$work/err" || fail "never burnt: $(cat "$work/err")"
# A device is its GTIN and serial number: another product's UDI-77 is another device.
other_udi="(01)09506000134352(21)UDI-77"
expect_status 0 "another product's device of the same serial number" "$q" burn "$work/other.hex" --serial "$other_udi"
[ "$(note_of_last_line)" = "" ] || fail "another product's device is no burn again: $(note_of_last_line)"
expect_status 0 "device of a serial number two products have" "$q" device UDI-77
grep -qx "序列号 UDI-77 在烧录记录里属于 2 台设备(不同的 GTIN):" "$work/out" &&
  grep -qx "GTIN:04012345678901" "$work/out" && grep -qx "GTIN:09506000134352" "$work/out" ||
  fail "device names each: $(cat "$work/out")"
expect_status 0 "device --json of both" "$q" device UDI-77 --json
[ "$(wc -l <"$work/out")" -eq 2 ] || fail "device --json: one line for each: $(cat "$work/out")"
expect_status 0 "device with its GTIN" "$q" device "$other_udi"
grep -qx "GTIN:09506000134352" "$work/out" && ! grep -q "04012345678901" "$work/out" ||
  fail "device with its GTIN: $(cat "$work/out")"
expect_status 0 "history --serial with its GTIN" "$q" history --serial "$other_udi" --json
python3 -c 'import json,sys; rows=[json.loads(l) for l in open(sys.argv[1])]; assert [r["gtin"] for r in rows]==["09506000134352"], rows' "$work/out" ||
  fail "history --serial with its GTIN: $(cat "$work/out")"
expect_status 0 "history --serial without one" "$q" history --serial UDI-77 --json
[ "$(wc -l <"$work/out")" -eq 2 ] || fail "history --serial without a GTIN: $(cat "$work/out")"
expect_status 6 "a serial number typed without GTIN, two devices with other bytes" "$q" burn "$work/odd.hex" --serial UDI-77
grep -q "^序列号 UDI-77 在烧录记录里属于 2 台设备,不知道这台是哪一台:" "$work/err" || fail "two devices: $(cat "$work/err")"

# --- q73fit serial: what a text reads as, or why not.
while IFS='|' read -r what text status expected; do
  expect_status "$status" "serial: $what" "$q" serial "$(printf "$text")"
  cat "$work/out" "$work/err" | grep -qxF "$expected" || fail "serial: $what: $(cat "$work/out" "$work/err")"
done <<'CASES'
a scanned UDI|]d20104012345678901\x1d21SN1\x1d10LOT7|0|批号:LOT7
the printed form, brackets in the serial|(01)04012345678901(21)A(12345)|0|序列号:A(12345)
typed by hand|SN-9|0|(按手动输入的序列号读取)
a wrong check digit|(01)04012345678902(21)A|1|GTIN(01)的校验位不对:最后一位应为 1,条码里是 2
February 29 of 2025|(17)250229(21)A|1|失效日期(17) 250229 的日不对:2025 年 2 月只有 28 天(00 表示月底)
an identifier in the wrong case|]c10104012345678901\x1d21A|1|条码的符号标识 ]c1 本程序不认识(大小写有区别),扫描枪应发送 ]C1
blank|  |1|没有给出设备序列号
CASES
expect_status 0 "serial --json" "$q" serial "$(printf ']d20104012345678901%s\x1d%s' 21SN1 17271231)" --json
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d=={"serial":"SN1","gtin":"04012345678901","lot":"","produced_on":"","expires_on":"271231","barcode":True}, d' "$work/out" ||
  fail "serial --json: $(cat "$work/out")"
expect_status 1 "serial --json of what cannot be read" "$q" serial "A B" --json
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d=={"error":"序列号中间不能有空格或换行"}, d' "$work/out" ||
  fail "serial --json error: $(cat "$work/out")"

# --- The labels' shape in Q73_Fit.ini: a scanner that dropped GS cannot give a wrong serial.
glued=']d2010401234567890121ABC12310LOT7'
expect_status 0 "without the rules, the glued lot reads as a serial" "$q" serial "$glued"
grep -qx "序列号:ABC12310LOT7" "$work/out" || fail "glued: $(cat "$work/out")"
printf 'udi_ais = 01 21 10\n' >"$station/Q73_Fit.ini"
expect_status 1 "udi_ais: the lot is missing" "$q" serial "$glued"
grep -qx "标签上没有批号(10):扫描枪可能丢掉了分隔符 GS(序列号(21)里接着 10LOT7)" "$work/err" ||
  fail "udi_ais: $(cat "$work/err")"
before=$(lines)
expect_status 2 "udi_ais: burn --serial refused" "$q" burn "$work/fit.hex" --serial "$glued"
[ "$(lines)" -eq "$before" ] || fail "a refused serial number was recorded"
# With udi_ais a serial number alone is no label; gtin= refuses another product's label.
expect_status 2 "udi_ais: a serial number alone" "$q" burn "$work/fit.hex" --serial ABC123
grep -q "没有读到完整的标签" "$work/err" || fail "udi_ais, a serial alone: $(cat "$work/err")"
printf 'gtin = 4012345678901\n' >"$station/Q73_Fit.ini"
before=$(lines)
expect_status 2 "gtin: another product's label refused" "$q" burn "$work/fit.hex" \
  --serial "(01)09506000134352(21)ABC123"
grep -q "这不是本工位的产品:标签的 GTIN 是 09506000134352,本工位烧录 GTIN 04012345678901$" "$work/err" ||
  fail "gtin: $(cat "$work/err")"
[ "$(lines)" -eq "$before" ] || fail "another product's label was recorded"
printf 'serial_pattern = ^[A-Z]{3}[0-9]{3}$\n' >"$station/Q73_Fit.ini"
expect_status 1 "serial_pattern" "$q" serial "$glued"
grep -qxF '序列号 ABC12310LOT7 不符合 Q73_Fit.ini 中的 serial_pattern ^[A-Z]{3}[0-9]{3}$' "$work/err" ||
  fail "serial_pattern: $(cat "$work/err")"
printf 'serial_pattern = [A-Z\n' >"$station/Q73_Fit.ini"
expect_status 1 "a serial_pattern that is no regular expression" "$q" burn "$work/fit.hex" --serial ABC123
grep -q "不是有效的正则表达式" "$work/err" || fail "broken pattern: $(cat "$work/err")"
printf 'serial = yes\n' >"$station/Q73_Fit.ini"
expect_status 2 "serial=yes is taken as required" "$q" burn "$work/fit.hex"
printf 'tool_sha256 = abc123\n' >"$station/Q73_Fit.ini"
before=$(lines)
expect_status 4 "tool_sha256 with no usable value" "$q" burn "$work/fit.hex"
grep -qx "没有开始烧录:Q73_Fit.ini 中的 tool_sha256 没有一个可用的 SHA-256,改正之前任何 flashloader.exe 都不能烧录。" "$work/err" ||
  fail "no tool approved: $(cat "$work/err")"
[ "$(lines)" -eq "$before" ] || fail "a burn no tool could do was recorded"
rm "$station/Q73_Fit.ini"

expect_status 2 "a serial number that cannot be read" "$q" burn "$work/fit.hex" --serial "A B"
expect_status 2 "a UDI without its serial number" "$q" burn "$work/fit.hex" --serial "(01)04012345678901(10)L1"
grep -q "条码里没有序列号(21)" "$work/err" || fail "no (21): $(cat "$work/err")"
printf 'serial=required\n' >"$station/Q73_Fit.ini"
expect_status 2 "serial=required without --serial" "$q" burn "$work/fit.hex"
grep -q "serial=required" "$work/err" || fail "serial=required: $(cat "$work/err")"
rm "$station/Q73_Fit.ini"

# --- Only the approved programmer: tool-hash prints what tool_sha256 takes.
expect_status 0 "tool-hash" "$q" tool-hash "$station/flashloader.exe"
digest=$(cat "$work/out")
[ "$digest" = "$(sha256sum "$station/flashloader.exe" | cut -d' ' -f1)" ] || fail "tool-hash: $digest"
printf 'tool_sha256 = %s, %s\n' "$(printf 'a%.0s' $(seq 64))" "$(printf 'b%.0s' $(seq 64))" >"$station/Q73_Fit.ini"
before=$(lines)
expect_status 4 "an unapproved programmer" "$q" burn "$work/fit.hex"
grep -qx "没有开始烧录:flashloader.exe($station/flashloader.exe)不是认可的版本,SHA-256 $digest。认可的版本写在 Q73_Fit.ini 的 tool_sha256 中。" "$work/err" ||
  fail "the refusal: $(cat "$work/err")"
[ "$(lines)" -eq "$before" ] || fail "a refused programmer was recorded"
printf 'tool_sha256=%s\n' "$(echo "$digest" | tr a-f A-F)" >"$station/Q73_Fit.ini"
expect_status 0 "the approved programmer, its digest in upper case" "$q" burn "$work/fit.hex"
rm "$station/Q73_Fit.ini"

# --- One programmer: a tool run by an interpreter, or under Wine by its Windows path, counts.
printf 'import time\ntime.sleep(3)\n' >"$work/flashloader.exe"
# The system's interpreter itself, not a wrapper that starts it later.
python=$(command -v python3); [ -x /usr/bin/python3 ] && python=/usr/bin/python3
"$python" "$work/flashloader.exe" &
other=$!
sleep 0.5
expect_status 5 "a flashloader.exe run by python" "$q" burn "$work/fit.hex"
grep -q "进程号 $other," "$work/err" || fail "the interpreter's tool: $(cat "$work/err")"
kill "$other"; wait "$other" 2>/dev/null
bash -c 'exec -a "Z:\\tools\\FLASHLOADER.EXE" sleep 3' &
other=$!
sleep 0.3
expect_status 5 "a flashloader.exe under Wine" "$q" burn "$work/fit.hex"
grep -q "进程号 $other," "$work/err" || fail "the Windows path: $(cat "$work/err")"
kill "$other"; wait "$other" 2>/dev/null

# --- The lock file in /tmp as something else than a lock file, or one of another account that
# could remove it from under a burn: the burn is refused, naming it.
# In a /tmp of our own, so that no other run on this computer sees it.
if [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null; then
  private=$(mktemp -d /var/tmp/q73-lock.XXXXXX)
  cp -r "$station" "$private/" && cp "$work/fit.hex" "$private/"
  chmod -R a+rwX "$private"
  for arrange in link fifo other-user foreign; do
    unshare --mount --propagation private -- bash -c '
      private=$1 arrange=$2
      mount -t tmpfs -o mode=1777 tmpfs /tmp
      lock=/tmp/q73fit-flashloader.lock
      case $arrange in
        link) ln -s /nowhere "$lock"; run="" ;;
        fifo) mkfifo "$lock"; run="" ;;
        other-user) : >"$lock"; chmod 600 "$lock"; run="setpriv --reuid=65534 --regid=65534 --clear-groups" ;;
        foreign) : >"$lock"; chmod 666 "$lock"; chown 65534:65534 "$lock"; run="" ;;
      esac
      XDG_DATA_HOME=$private/data timeout 10 $run "$private/station/q73fit" burn "$private/fit.hex" \
        >"$private/$arrange.out" 2>"$private/$arrange.err"
    ' _ "$private" "$arrange"
    status=$?
    [ "$status" -eq 5 ] || fail "lock file as $arrange: exit $status; $(cat "$private/$arrange.err")"
    grep -q "^没有开始烧录:无法锁定 /tmp/q73fit-flashloader.lock(" "$private/$arrange.err" ||
      fail "lock file as $arrange: $(cat "$private/$arrange.err")"
  done
  grep -q "(它属于另一个账户(uid 65534)," "$private/foreign.err" ||
    fail "another account's lock file: $(cat "$private/foreign.err")"
  rm -rf "$private"
else
  echo "skipped: the lock file's cases need root and a mount namespace"
fi

finish "q73fit checks"
