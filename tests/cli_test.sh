#!/usr/bin/env bash
# q73fit as a script would use it: exit codes, the log line, and an output that an
# independent Intel HEX reader (srec_cat) accepts.
set -u
q73fit=$1 example=$2 srec_cat=$3 simulator=$4
source "$(dirname "$0")/cli_test_support.sh"

template=$(dirname "$q73fit")/q73_parameters.hex

# The example converts cleanly, and the result is valid Intel HEX.
expect_status 0 "import example" "$q73fit" import "$example" --template "$template" --output "$work/out.hex"
grep -qx "生成了参数的HEX文件:$work/out.hex" "$work/out" || fail "import log line: $(cat "$work/out")"
"$srec_cat" "$work/out.hex" -intel -o /dev/null || fail "srec_cat rejects the import's output"
cmp -s "$work/out.hex" "$template" && fail "the import changed nothing"

# records prints 36 records, one of them at every section base.
expect_status 0 "records" "$q73fit" records "$example"
[ "$(wc -l <"$work/out")" -eq 36 ] || fail "records: $(wc -l <"$work/out") lines"
for prefix in :10B000 :10B800 :10C000 :10C800 :10D000 :10D800; do
  grep -q "^$prefix" "$work/out" || fail "records: no $prefix"
done

# A section with 99 values is rejected: status 3, the output still written.
sed 's/^"mem2:[0-9]* /"mem2:/' "$example" >"$work/short.txt"
expect_status 3 "rejected section" "$q73fit" import "$work/short.txt" --template "$template" --output "$work/short.hex"
grep -q "^mem2: 格式不对: " "$work/err" || fail "rejection message: $(cat "$work/err")"
grep -q "^:10C000000000" "$work/short.hex" || fail "section 2 should keep the template's lines"

# Nothing written: status 1 with the system's text.
expect_status 1 "missing template" "$q73fit" import "$example" --template "$work/none.hex" --output "$work/x.hex"
grep -qx "打开文件失败:$work/none.hex" "$work/err" || fail "missing template message: $(cat "$work/err")"
[ -e "$work/x.hex" ] && fail "an output was written without a template"
expect_status 1 "missing parameter file" "$q73fit" import "$work/none.txt" --output "$work/x.hex"

# Help and usage errors speak the language of every other message: command and option names
# stay as they are.
in_our_language() {  # what was run: no English words of an argument parser in its output
  grep -qiE "usage|options|required|subcommand|expected" "$work/out" "$work/err" &&
    fail "$1 in another language: $(cat "$work/out" "$work/err")"
}
usage_case() {  # expected stderr line, arguments...
  local expected=$1; shift
  expect_status 2 "usage: $*" "$q73fit" "$@"
  grep -qxF "q73fit: $expected" "$work/err" || fail "usage error for '$*': $(cat "$work/err")"
  grep -q "^用法:" "$work/err" || fail "no usage line for '$*': $(cat "$work/err")"
  in_our_language "usage error for '$*'"
}
usage_case "缺少参数 PARAMS" import
usage_case "不认识的命令:frobnicate" frobnicate
usage_case "没有给出命令"
usage_case "不认识的选项:--jsno" history --jsno
usage_case "多余的参数:b.hex" check a.hex b.hex
usage_case "选项 --output 后面要跟 FILE" import a.txt --output
usage_case "选项 --json 不带值" show a.hex --json=yes
usage_case "选项 --today 只能给一次" history --today --today
expect_status 0 "help" "$q73fit" --help
grep -q "^用法:q73fit 命令" "$work/out" && grep -q "^  burn " "$work/out" || fail "help: $(cat "$work/out")"
in_our_language "help"
expect_status 0 "a command's help" "$q73fit" burn --help
grep -q "^用法:q73fit burn HEX \[--dry-run\] \[--serial TEXT\] \[--yes\]" "$work/out" ||
  fail "burn --help: $(cat "$work/out")"
in_our_language "burn --help"
expect_status 0 "version" "$q73fit" --version
grep -q "1.0.0.1" "$work/out" || fail "version text"

# check tells valid from broken files, with the line number.
expect_status 0 "check valid" "$q73fit" check "$work/out.hex"
printf ':10B000000000000000000000000000000000000041\n:00000001FF\n' >"$work/bad.hex"
expect_status 1 "check invalid" "$q73fit" check "$work/bad.hex"
grep -q "bad.hex:1: " "$work/err" || fail "check message: $(cat "$work/err")"
# Records that write different values to one address: check names the later line and the
# address, show refuses the file; the same value twice is fine.
printf ':020000040000FA\n:08B00000010203040506070824\n:01B005000644\n:01B00500FF4B\n:00000001FF\n' >"$work/overlap.hex"
expect_status 1 "check of overlapping records" "$q73fit" check "$work/overlap.hex"
grep -qx "$work/overlap.hex:4: 地址 0x0000B005 已由前面的记录写过不同的值" "$work/err" ||
  fail "check of overlapping records: $(cat "$work/err")"
expect_status 1 "show of overlapping records" "$q73fit" show "$work/overlap.hex"
grep -q "第 4 行:地址 0x0000B005" "$work/err" || fail "show of overlapping records: $(cat "$work/err")"
sed -i '4d' "$work/overlap.hex"
expect_status 0 "check of the same value twice" "$q73fit" check "$work/overlap.hex"

# burn: q73fit in a folder of its own with the simulator beside it as flashloader.exe.
mkdir -p "$work/station" "$work/cwd"
cp "$q73fit" "$work/station/q73fit"
q73fit_station=$work/station/q73fit
expect_status 4 "burn without a tool" env PATH=/usr/bin:/bin "$q73fit_station" burn "$work/out.hex"
grep -qx "烧录:$work/out.hex" "$work/out" || fail "burn start line: $(cat "$work/out")"
grep -qx "烧录出错,请重试,或者手动运行flashloader.exe" "$work/out" || fail "burn failure line"
grep -q "flashloader.exe" "$work/err" || fail "burn without a tool should say why"

# A tool planted in the current directory is not run.
cp "$simulator" "$work/cwd/flashloader.exe"
pushd "$work/cwd" >/dev/null
expect_status 4 "planted tool" env PATH=.:/usr/bin:/bin "$q73fit_station" burn "$work/out.hex"
popd >/dev/null

cp "$simulator" "$work/station/flashloader.exe"
expect_status 0 "dry run" "$q73fit_station" burn --dry-run "$work/out.hex"
[ "$(cat "$work/out")" = "$work/station/flashloader.exe
    program $work/out.hex -v  " ] || fail "dry run: $(cat "$work/out")"
FLASHSIM_IMAGE=$work/image.txt expect_status 0 "burn" "$q73fit_station" burn "$work/out.hex"
grep -qx "完成烧录:$work/out.hex" "$work/out" || fail "burn success line: $(cat "$work/out")"
grep -q "^0000B000 " "$work/image.txt" || fail "the simulator programmed nothing at 0xB000"
FLASHSIM_EXIT_CODE=7 expect_status 1 "tool fails" "$q73fit_station" burn "$work/out.hex"
grep -qx "原因:flashloader.exe 返回了退出码 7" "$work/err" || fail "the reason on stderr: $(cat "$work/err")"
# Not valid Intel HEX: the window would ask first, so nothing starts; told to go ahead, the tool
# refuses it and says why.
expect_status 6 "invalid HEX" "$q73fit_station" burn "$work/bad.hex"
expect_status 1 "invalid HEX, --yes" "$q73fit_station" burn "$work/bad.hex" --yes
grep -q "^flashloader.exe 的最后输出:.*bad.hex:1: " "$work/err" ||
  fail "the tool's last output line on stderr: $(cat "$work/err")"

# The burn record: a line per attempt, its hash the file's, its fields read back by another
# CSV reader whatever the path holds; q73fit history shows it.
record=$(ls "$XDG_DATA_HOME"/q73fit/burns-*.csv 2>/dev/null | head -n 1)
[ -n "$record" ] || fail "no burn record in $XDG_DATA_HOME/q73fit"
odd_dir="$work/参数,\"引号\""
mkdir -p "$odd_dir"
cp "$work/out.hex" "$odd_dir/a,b.hex"
expect_status 0 "burn an odd path" "$q73fit_station" burn "$odd_dir/a,b.hex"
python3 - "$record" "$odd_dir/a,b.hex" "$(sha256sum "$odd_dir/a,b.hex" | cut -d' ' -f1)" <<'PY' ||
import csv, sys
record, path, digest = sys.argv[1:]
with open(record, encoding="utf-8-sig", newline="") as f:
    rows = list(csv.reader(f))
assert rows[0][:3] == ["开始时间", "用时(毫秒)", "结果"], rows[0]
last = rows[-1]
assert len(last) == 20, last
assert rows[0][11:] == ["备注", "工具SHA-256", "工具版本", "设备序列号", "GTIN", "批号", "尝试", "签名",
                        "链"], rows[0]
assert last[2] == "成功" and last[3] == "0", last
assert last[4] == path, (last[4], path)
assert last[5] == digest, (last[5], digest)
outcomes = [row[2] for row in rows[1:]]
assert outcomes.count("找不到工具") == 2 and "失败" in outcomes, outcomes
PY
  fail "the burn record as Python's csv module reads it: $(cat "$record")"
expect_status 0 "history" "$q73fit_station" history --today
grep -q "成功.*$odd_dir/a,b.hex" "$work/out" || fail "history: $(cat "$work/out")"
expect_status 0 "history as JSON" "$q73fit_station" history --json
python3 -c 'import json,sys; rows=[json.loads(l) for l in open(sys.argv[1])]; assert rows[-1]["outcome"]=="成功" and rows[-1]["exit_code"]==0, rows[-1]' "$work/out" ||
  fail "history --json: $(cat "$work/out")"

# The seconds while the tool runs: on a terminal only.
FLASHSIM_RUN_MS=1500 expect_status 0 "slow burn, no terminal" "$q73fit_station" burn "$work/out.hex"
grep -q "已运行" "$work/err" && fail "seconds written where stderr is no terminal: $(cat "$work/err")"
FLASHSIM_RUN_MS=1500 script -qec "$q73fit_station burn $work/out.hex" /dev/null >"$work/tty" 2>&1 ||
  fail "slow burn on a terminal: $(cat "$work/tty")"
grep -q "flashloader.exe 已运行 1 秒" "$work/tty" || fail "no seconds on a terminal: $(cat "$work/tty")"
grep -q "完成烧录:$work/out.hex" "$work/tty" || fail "slow burn on a terminal: $(cat "$work/tty")"

# show and diff: the six memories, against hand-computed values of the example; show marks
# what differs from the template beside q73fit.
cp "$template" "$work/station/"
expect_status 0 "show" "$q73fit_station" show "$work/out.hex" --json
python3 - "$work/out" "$(sha256sum "$work/out.hex" | cut -d' ' -f1)" <<'PY' || fail "show --json: $(cat "$work/out")"
import json, sys
shown = json.load(open(sys.argv[1], encoding="utf-8"))
assert shown["sha256"] == sys.argv[2], shown["sha256"]
assert [m["name"] for m in shown["memories"]] == [f"mem{n}" for n in range(6)]
assert [m["address"] for m in shown["memories"]] == [0xB000 + n * 0x800 for n in range(6)]
mem0 = shown["memories"][0]
assert mem0["values"][:16] == [20, 93, 37, 103, 11, 13, 216, 35, 28, 29, 30, 22, 14, 33, 34, 10], mem0
assert len(mem0["values"]) == 96 and 0 in mem0["differs_from_template"], mem0
assert len(shown["template_sha256"]) == 64
PY
expect_status 0 "show as text" "$q73fit_station" show "$work/out.hex"
grep -q "^mem0  0xB000$" "$work/out" && grep -q "^  20\*  93\*  37\* 103\*" "$work/out" ||
  fail "show: $(head -8 "$work/out")"
[ "$(grep '^ ' "$work/out" | awk '{ if (length($0) > m) m = length($0) } END { print m }')" -eq 80 ] ||
  fail "the values of show do not fit 80 columns"
sed -E 's/"mem2:([0-9]+) ([0-9]+) /"mem2:\1 99 /; s/"mem5:([0-9]+) /"mem5:7 /' "$example" >"$work/two.txt"
"$q73fit" import "$work/two.txt" --template "$template" --output "$work/two.hex" >/dev/null
expect_status 1 "diff of a two-value change" "$q73fit_station" diff "$work/out.hex" "$work/two.hex"
mem5=$(grep -o '"mem5:[0-9]*' "$example" | cut -d: -f2)
[ "$(cat "$work/out")" = "mem2[1]: 41 → 99
mem5[0]: $mem5 → 7" ] || fail "diff: $(cat "$work/out")"
expect_status 1 "diff --json" "$q73fit_station" diff "$work/out.hex" "$work/two.hex" --json
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d[0]=={"memory":"mem2","index":1,"a":41,"b":99}, d' "$work/out" ||
  fail "diff --json: $(cat "$work/out")"
expect_status 0 "diff of a file with itself" "$q73fit_station" diff "$work/out.hex" "$work/out.hex"
[ -s "$work/out" ] && fail "diff of the same file prints: $(cat "$work/out")"
printf ':02B000000102\r\n:01F00000AA\r\n:00000001\r\n' | python3 -c '
import sys
for line in sys.stdin.read().split("\r\n"):
    if not line: continue
    body = bytes.fromhex(line[1:])
    print(":" + body.hex().upper() + "%02X" % (-sum(body) & 0xFF), end="\r\n")' >"$work/absent.hex"
expect_status 1 "diff with absent bytes" "$q73fit_station" diff "$work/absent.hex" "$work/out.hex" --json
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d[0]=={"memory":"mem0","index":0,"a":1,"b":20} and d[2]["a"] is None, d[:3]' "$work/out" ||
  fail "diff with absent bytes: $(head -c 300 "$work/out")"
expect_status 1 "diff, outside the memories" "$q73fit_station" diff "$work/absent.hex" "$work/out.hex"
[ "$(tail -n 1 "$work/out")" = "六个存储区之外的数据也不同" ] || fail "the line for data outside: $(tail -n 2 "$work/out")"
expect_status 2 "diff of a file that is not there" "$q73fit_station" diff "$work/none.hex" "$work/out.hex"
grep -qx "找不到文件:$work/none.hex" "$work/err" || fail "diff of a missing file: $(cat "$work/err")"

# Every burnt image kept, named by its SHA-256; show and diff take the digest or a prefix.
digest=$(sha256sum "$work/out.hex" | cut -d' ' -f1)
images=$XDG_DATA_HOME/q73fit/images
cmp -s "$images/$digest.hex" "$work/out.hex" || fail "no image of the burnt file in $images"
expect_status 0 "show by SHA-256 prefix" "$q73fit_station" show "${digest:0:8}"
grep -qx "文件:$images/$digest.hex" "$work/out" || fail "show by prefix: $(head -2 "$work/out")"
expect_status 0 "diff by SHA-256" "$q73fit_station" diff "$digest" "$work/out.hex"
touch "$images/abcdef01$(printf '0%.0s' $(seq 56)).hex" "$images/abcdef01$(printf '1%.0s' $(seq 56)).hex"
expect_status 1 "an ambiguous prefix" "$q73fit_station" show abcdef01
grep -q "对应 2 个保存的文件" "$work/err" || fail "ambiguous prefix: $(cat "$work/err")"
expect_status 1 "an unknown digest" "$q73fit_station" show 0123456789abcdef
grep -q "没有这个 SHA-256" "$work/err" || fail "unknown digest: $(cat "$work/err")"
rm -f "$images"/abcdef01*

# A file that is not there: said so, no tool started, nothing recorded.
lines_before=$(wc -l <"$record")
expect_status 1 "burn of a file that is not there" "$q73fit_station" burn "$work/nothere.hex"
grep -qx "找不到文件:$work/nothere.hex" "$work/err" || fail "burn of a missing file: $(cat "$work/err")"
[ "$(wc -l <"$record")" -eq "$lines_before" ] || fail "a burn of a missing file was recorded"

# One programmer per computer, a late end followed to the real outcome, and the file being
# burnt left alone: a burn whose tool takes longer than the 30 seconds q73fit waits.
cp "$work/out.hex" "$work/slow.hex"
slow_before=$(cat "$work/slow.hex")
FLASHSIM_RUN_MS=33000 "$q73fit_station" burn "$work/slow.hex" >"$work/slow.out" 2>"$work/slow.err" &
slow_pid=$!
sleep 1
expect_status 5 "a second burn while the first one's tool runs" "$q73fit_station" burn "$work/out.hex"
grep -q "^没有开始烧录:另一个 flashloader.exe 正在运行(进程号 [0-9]*,已运行 [0-9]* 秒)。" "$work/err" ||
  fail "exit 5 names the other programmer: $(cat "$work/err")"
grep -q "烧录:" "$work/out" && grep -q "完成烧录" "$work/out" && fail "a refused burn says it finished"
expect_status 1 "an import onto the file being burnt" "$q73fit" import "$example" --template "$template" --output "$work/slow.hex"
grep -qx "文件正在烧录,不能替换:$work/slow.hex" "$work/err" || fail "import refused: $(cat "$work/err")"
[ "$(cat "$work/slow.hex")" = "$slow_before" ] || fail "the file being burnt was changed"
wait "$slow_pid"
slow_status=$?
[ "$slow_status" -eq 0 ] || fail "the slow burn: exit $slow_status; $(cat "$work/slow.err")"
grep -q "^flashloader.exe 在 30 秒后仍在运行,请不要取下设备" "$work/slow.err" ||
  fail "the slow burn says at 30 s that the tool still runs: $(cat "$work/slow.err")"
grep -qx "完成烧录:$work/slow.hex" "$work/slow.out" || fail "the slow burn's real end: $(cat "$work/slow.out")"
python3 - "$record" "$work/slow.hex" <<'PY' ||
import csv, sys
record, path = sys.argv[1:]
with open(record, encoding="utf-8-sig", newline="") as f:
    rows = [row for row in csv.reader(f) if row[4] == path]
assert [row[2] for row in rows] == ["超时", "成功"], rows
assert rows[0][0] == rows[1][0] and rows[1][11] == "30 秒后结束", rows
assert int(rows[1][1]) >= 33000, rows
PY
  fail "the slow burn's two lines in the record: $(cat "$record")"
expect_status 0 "history after a late end" "$q73fit_station" history --json
python3 -c 'import json,sys; rows=[json.loads(l) for l in open(sys.argv[1])]; slow=[r for r in rows if r["hex_file"].endswith("slow.hex")]; assert len(slow)==1 and slow[0]["outcome"]=="成功", slow' "$work/out" ||
  fail "history counts the late attempt once, as its end: $(cat "$work/out")"

# q73fit killed in the middle of a burn: the tool writes on and finishes its work. While it
# runs, a start does not close the attempt: it says so, history shows it under way, and no
# burn starts. Once the tool has ended, the attempt is in the record all the same, as 未结束,
# put there by the next start of q73fit.
rm -f "$work/image.txt"
cp "$work/out.hex" "$work/killed.hex"
FLASHSIM_RUN_MS=4000 FLASHSIM_IMAGE=$work/image.txt "$q73fit_station" burn "$work/killed.hex" >/dev/null 2>&1 &
burn_pid=$!
sleep 1
kill -9 "$burn_pid"
wait "$burn_pid" 2>/dev/null
ls "$XDG_DATA_HOME/q73fit/journal/"*.csv >/dev/null 2>&1 || fail "no journal of the killed burn's attempt"
expect_status 0 "history while the killed burn's tool runs" "$q73fit_station" history --json
grep -q "^上次的烧录仍在进行,请不要取下设备:.*killed.hex(flashloader.exe 进程号 [0-9]*)$" "$work/err" ||
  fail "a start while the killed burn's tool runs says so: $(cat "$work/err")"
python3 - "$work/out" <<'PY' || fail "history while the killed burn's tool runs: $(tail -n 2 "$work/out")"
import json, sys
rows = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")]
killed = [r for r in rows if r["hex_file"].endswith("killed.hex")]
assert len(killed) == 1 and killed[0]["outcome"] == "未结束" and "烧录正在进行" in killed[0]["note"], killed
PY
grep -q "killed.hex" "$record" && fail "the killed burn was closed while its tool ran"
expect_status 5 "a burn while the killed burn's tool runs" "$q73fit_station" burn "$work/out.hex"
for _ in $(seq 80); do [ -s "$work/image.txt" ] && break; sleep 0.1; done
[ -s "$work/image.txt" ] || fail "the tool did not finish after q73fit was killed"
expect_status 0 "history after a killed burn" "$q73fit_station" history --json
grep -q "^烧录记录:补记了一次没有结束的烧录:.*killed.hex(未结束)" "$work/err" ||
  fail "the start after a killed burn says what it recorded: $(cat "$work/err")"
python3 - "$work/out" <<'PY' || fail "history after a killed burn: $(tail -n 2 "$work/out")"
import json, sys
rows = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")]
killed = [r for r in rows if r["hex_file"].endswith("killed.hex")]
assert len(killed) == 1 and killed[0]["outcome"] == "未结束", killed
assert "设备里可能只写入了文件的一部分" in killed[0]["note"], killed
PY
grep -q ",未结束,,$work/killed.hex," "$record" || fail "the killed burn's line is not in the record"
ls "$XDG_DATA_HOME/q73fit/journal/"*.csv >/dev/null 2>&1 && fail "the journal stayed after it went into the record"

# Ctrl+C, a hang-up or a polite kill while the tool runs: q73fit says it goes on, follows the
# tool, records its real end and exits with its outcome.
for signals in INT "INT INT" HUP TERM; do
  cp "$work/out.hex" "$work/interrupted.hex"
  FLASHSIM_RUN_MS=2500 "$q73fit_station" burn "$work/interrupted.hex" >"$work/int.out" 2>"$work/int.err" &
  burn_pid=$!
  sleep 1
  for signal in $signals; do kill -s "$signal" "$burn_pid"; sleep 0.2; done
  wait "$burn_pid"
  status=$?
  [ "$status" -eq 0 ] || fail "SIG$signals during a burn: exit $status; $(cat "$work/int.err")"
  grep -qx "完成烧录:$work/interrupted.hex" "$work/int.out" || fail "SIG$signals: $(cat "$work/int.out")"
  [ "$(grep -c "q73fit 等它结束、记下结果后才退出" "$work/int.err")" -eq "$(echo $signals | wc -w)" ] ||
    fail "SIG$signals: what q73fit said: $(cat "$work/int.err")"
  [ "$(tail -n 1 "$record" | cut -d, -f3,5)" = "成功,$work/interrupted.hex" ] ||
    fail "SIG$signals: the real end is not the record's last line: $(tail -n 1 "$record")"
done

# A last line that a write left half-way (a power cut, a full disk): the next burn cuts it off
# before its own line goes in, and says so on stderr.
tail -n 1 "$record" | head -c 40 >>"$record"
expect_status 0 "a burn after a torn last line" "$q73fit_station" burn "$work/out.hex"
grep -qxF "烧录记录:$record 的最后一行没有写完(可能是断电、磁盘已满或程序被终止),已删去这 40 个字节;那次烧录仍在它的日志里,会补记进去" "$work/err" ||
  fail "the burn after a torn last line says what it cut: $(cat "$work/err")"

# The chain: every line follows the one before it by the definition (checked here by this
# script, not by q73fit), verify-record says so, and shows a changed field, a removed line and
# a cut end.
python3 "$(dirname "$0")/check_record_chain.py" "$record" >/dev/null ||
  fail "the record's chain by its definition: $(tail -n 3 "$record")"
expect_status 0 "verify-record" "$q73fit_station" verify-record
lines=$(($(wc -l <"$record") - 1))
last_chain=$(tail -n 1 "$record" | tr -d '\r' | awk -F, '{print $NF}')
grep -qx "$lines 行完好,最后一环 $last_chain" "$work/out" || fail "verify-record: $(cat "$work/out")"
cp "$record" "$work/record.intact"
sed -i -E '3s/^([^,]*),[0-9]+,/\1,987654321,/' "$record"
expect_status 1 "verify-record after a field changed" "$q73fit_station" verify-record
grep -q "^第 3 行不对:它与前面的行接不上" "$work/err" || fail "a changed field: $(cat "$work/err")"
cp "$work/record.intact" "$record" && sed -i '4d' "$record"
expect_status 1 "verify-record after a line was removed" "$q73fit_station" verify-record
grep -q "^第 4 行不对:它与前面的行接不上" "$work/err" || fail "a removed line: $(cat "$work/err")"
# The last line cut: its writer noted the record's size (the index's stamp), so it shows even
# without a head noted; the head noted shows it too.
cp "$work/record.intact" "$record" && sed -i '$d' "$record"
expect_status 1 "verify-record after the last line was cut, nothing noted" "$q73fit_station" verify-record
grep -q "^记录现在只有 [0-9]* 字节,比写入它的程序最后留下的 [0-9]* 字节短" "$work/err" ||
  fail "a cut end, nothing noted: $(cat "$work/err")"
expect_status 1 "verify-record --head after the last line was cut" "$q73fit_station" verify-record --head "$last_chain"
grep -q "的记录里没有记下的链 $last_chain" "$work/err" || fail "a cut end: $(cat "$work/err")"
cp "$work/record.intact" "$record"
expect_status 0 "verify-record --head" "$q73fit_station" verify-record --head "$last_chain"
# Only whole chained lines pass: a junk line put in, a made-up line of an older form (no
# chain) before the first chained line, the last line's time destroyed.
altered() {  # what, expected stderr line start, python that changes the list of lines
  cp "$work/record.intact" "$record"
  python3 - "$record" "$3" <<'PY'
import sys
path, change = sys.argv[1:]
lines = open(path, encoding="utf-8", newline="").read().splitlines(keepends=True)
exec(change)
open(path, "w", encoding="utf-8", newline="").write("".join(lines))
PY
  expect_status 1 "verify-record after $1" "$q73fit_station" verify-record
  grep -q "^$2" "$work/err" || fail "verify-record after $1: $(cat "$work/err")"
}
altered "a junk line put in" "第 3 行不对:这一行读不出" 'lines.insert(2, "1 行读不出\r\n")'
altered "a made-up line before the first chained line" "第 2 行不对:这一行没有链" \
  'lines.insert(1, ",".join(lines[1].split(",")[:14]).replace("失败", "成功") + "\r\n")'
altered "the last line's time destroyed" "第 $((lines + 1)) 行不对:这一行读不出" \
  'lines[-1] = "#" * 25 + lines[-1][25:]'
# A line of the record, its outcome made 成功, planted as a journal under this station's name: no
# station signed it as a journal. verify-record names it and fails; a start leaves it where it
# is, names it, and the record is not touched; burns go on.
cp "$work/record.intact" "$record"
journal=$(dirname "$record")/journal/$(hostname)-20200101000000-1-1.csv
sed -n 2p "$record" | sed -E 's/,[0-9a-f]{64}\r?$/,\r/; s/^([^,]*,[^,]*,)[^,]*/\1成功/' >"$journal"
expect_status 1 "verify-record with a planted journal" "$q73fit_station" verify-record
grep -q "^不是本工位写的日志:$journal" "$work/err" ||
  fail "verify-record names the planted journal: $(cat "$work/err")"
expect_status 0 "history with a planted journal" "$q73fit_station" history
grep -q "不是本工位写的日志:$journal" "$work/err" ||
  fail "a start names the planted journal: $(cat "$work/err")"
[ -f "$journal" ] && cmp -s "$record" "$work/record.intact" ||
  fail "the planted journal went into the record, or went"
rm "$journal"

# Each station's key: its fingerprint (the SHA-256 of its public key's DER, as openssl tells
# it) printed; pinned with --key it verifies, another fingerprint fails.
pem=$(dirname "$record")/stations/$(hostname).pem
fingerprint=$(openssl pkey -pubin -in "$pem" -outform DER | sha256sum | cut -d' ' -f1)
expect_status 0 "verify-record with the station's key" "$q73fit_station" verify-record --key "$fingerprint"
grep -q "^工位 $(hostname) 的公钥指纹:$fingerprint,自第 [0-9]* 行起签名$" "$work/out" ||
  fail "verify-record prints the station's fingerprint: $(cat "$work/out")"
expect_status 1 "verify-record with another key pinned" "$q73fit_station" verify-record \
  --key "$(hostname)=$(printf '%064d' 7)"
grep -q "不是钉住的那把" "$work/err" || fail "a key not pinned: $(cat "$work/err")"
expect_status 2 "verify-record --key that is no fingerprint" "$q73fit_station" verify-record --key 12ab

# Every station: history --all merges each computer's record (and a pending file) in the
# record folder in time order; a torn line is skipped and said so; a formula comes back as
# the text it was.
folder=$(dirname "$record")
cp "$record" "$work/record.before"
python3 - "$folder" <<'PY'
import os, sys
folder = sys.argv[1]
header = "\ufeff开始时间,用时(毫秒),结果,退出码,HEX文件,SHA-256,参数文件,用户,计算机名,烧录工具,工具最后输出,备注,工具SHA-256,工具版本\r\n"
def line(time, outcome, computer, output=""):
    return f"{time},1000,{outcome},0,C:\\x.hex,ab,,tech,{computer},C:\\f.exe,{output},,,\r\n"
with open(os.path.join(folder, "burns-OTHER.csv"), "w", encoding="utf-8", newline="") as f:
    f.write(header + line("2020-01-01T08:00:00+08:00", "成功", "OTHER")
            + line("2020-01-03T08:00:00+08:00", "失败", "OTHER") + '2020-01-04T08:00:00+08:00,1,"torn')
with open(os.path.join(folder, "burns-THIRD.pending.csv"), "w", encoding="utf-8", newline="") as f:
    f.write(header + line("2020-01-02T08:00:00+01:00", "成功", "THIRD", "'=1+1"))
PY
expect_status 0 "history --all" "$q73fit_station" history --all --json
python3 - "$work/out" <<'PY' || fail "history --all: $(cat "$work/out")"
import json, sys
rows = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")]
assert [r["computer"] for r in rows[:3]] == ["OTHER", "THIRD", "OTHER"], rows[:3]
assert rows[1]["tool_last_output"] == "=1+1", rows[1]
assert {"note", "tool_sha256", "tool_version"} <= rows[-1].keys(), rows[-1]
assert len(rows[-1]["tool_sha256"]) == 64, rows[-1]
starts = [r["start_time"] for r in rows[3:]]
assert starts == sorted(starts), starts
PY
grep -q "^烧录记录中有 1 行读不出" "$work/err" || fail "history --all says it skipped the torn line: $(cat "$work/err")"
expect_status 0 "history --all --today" "$q73fit_station" history --all --today
grep -q "OTHER" "$work/out" && fail "history --all --today shows older burns: $(cat "$work/out")"
grep -q "成功" "$work/out" || fail "history --all --today: $(cat "$work/out")"
cmp -s "$record" "$work/record.before" || fail "history changed the record"

# A file's name with bytes that are no UTF-8 (a GBK name) and control characters (an escape that
# would recolour the line, a bell): the console shows them as \xNN and U+FFFD, never raw; the
# record keeps the controls as U+FFFD; history --json and report --json are valid UTF-8 JSON.
rm -f "$folder/burns-OTHER.csv" "$folder/burns-THIRD.pending.csv"  # Planted above.
odd_name=$(printf '\xbc\xc7\x1b[31m\x07x.hex')
cp "$work/out.hex" "$work/$odd_name"
expect_status 0 "a burn of a file with an odd name" "$q73fit_station" burn "$work/$odd_name"
cp "$work/out" "$work/odd.out"
expect_status 0 "history with an odd name" "$q73fit_station" history
cp "$work/out" "$work/odd.history"
python3 - "$work/odd.out" "$work/odd.history" "$record" <<'PY' || fail "an odd name on the console and in the record"
import sys
for path in sys.argv[1:3]:
    text = open(path, "rb").read()
    assert b"\x1b" not in text and b"\x07" not in text, (path, text[-300:])
    assert "\\xBC\\xC7\ufffd[31m\ufffdx.hex".encode() in text, (path, text[-300:])
record = open(sys.argv[3], "rb").read()
assert b"\x1b" not in record and b"\x07" not in record
assert b"\xbc\xc7\xef\xbf\xbd[31m\xef\xbf\xbdx.hex" in record, record[-400:]
PY
expect_status 0 "history --json with an odd name" "$q73fit_station" history --json
cp "$work/out" "$work/odd.json"
expect_status 0 "report --json with an odd name" "$q73fit_station" report --json
python3 - "$work/odd.json" "$work/out" <<'PY' || fail "JSON of an odd name"
import json, sys
rows = [json.loads(line) for line in open(sys.argv[1], "rb").read().decode("utf-8").splitlines()]
assert rows[-1]["hex_file"].endswith("\ufffd\ufffd\ufffd[31m\ufffdx.hex"), rows[-1]["hex_file"]
report = json.loads(open(sys.argv[2], "rb").read().decode("utf-8"))
assert any(a["hex_file"].endswith("\ufffd[31m\ufffdx.hex") for a in report["successes_without_serial"]), report
PY
# JSON into a full output is no success.
"$q73fit_station" history --json >/dev/full 2>"$work/err"
[ $? -eq 1 ] || fail "history --json into a full output: exit 0"
grep -q "^q73fit: 输出没有全部写出去" "$work/err" || fail "history into a full output: $(cat "$work/err")"
"$q73fit_station" report --json >/dev/full 2>"$work/err"
[ $? -eq 1 ] || fail "report --json into a full output: exit 0"

finish "q73fit command line"
