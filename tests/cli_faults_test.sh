#!/usr/bin/env bash
# Faults made real for q73fit import: missing, unreadable and misplaced files, a read-only
# folder, and a write the kernel refuses half-way. In every case: the message and exit
# status, the previous output byte for byte, and no temporary file left behind.
# As root, q73fit runs as nobody so that file permissions hold.
set -u
q73fit=$1 example=$2
source "$(dirname "$0")/cli_test_support.sh"
# The cases take permissions away: they are given back before the folder goes.
trap 'chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$q73fit" "$work/q73fit"
# What nobody reads is copied into the work folder: the checkout may lie where only its
# owner can go (a root user's clone under /root, mode 0700).
cp "$example" "$work/example.txt"
chmod a+r "$work/example.txt"
example=$work/example.txt
template=$(dirname "$q73fit")/q73_parameters.hex
passes=0
pass() { echo "ok    $*"; passes=$((passes + 1)); }

as_user() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
  else
    "$@"
  fi
}

# fault NAME ARRANGE MESSAGE [FILE_SIZE_LIMIT_KB]: ARRANGE changes the case folder; the
# import then reads $params and $tpl and writes $out.
fault() {
  local name=$1 arrange=$2 message=$3 limit=${4:-unlimited}
  local dir=$work/$name
  mkdir -p "$dir/out"
  params=$dir/params.txt tpl=$dir/tpl.hex out=$dir/out/dst.hex
  cp "$example" "$params"
  cp "$template" "$tpl"
  printf 'previous output\r\n' >"$out"
  chmod -R a+rX "$dir"
  chmod a+w "$dir/out" "$out"
  $arrange
  local before
  before=$(ls -A "$dir/out" 2>/dev/null; cat "$out" 2>/dev/null | od -c)
  as_user bash -c 'ulimit -f "$1"; trap "" XFSZ; shift; exec "$@"' _ "$limit" \
    "$work/q73fit" import "$params" --template "$tpl" --output "$out" >"$dir.out" 2>"$dir.err"
  local status=$?
  local after
  after=$(ls -A "$dir/out" 2>/dev/null; cat "$out" 2>/dev/null | od -c)
  local expected=${message//@dir@/$dir}
  if [ "$status" -ne 1 ] || ! grep -qxF "$expected" "$dir.err" || [ "$before" != "$after" ]; then
    fail "$name: exit $status, stderr: $(cat "$dir.err")"
    [ "$before" != "$after" ] && echo "      the output folder changed: $(ls -A "$dir/out")"
  else
    pass "$name"
  fi
}

none() { :; }
params_missing() { rm "$params"; }
params_unreadable() { chmod 000 "$params"; }
params_folder() { rm "$params" && mkdir "$params"; }
template_missing() { rm "$tpl"; }
template_unreadable() { chmod 000 "$tpl"; }
template_folder() { rm "$tpl" && mkdir "$tpl"; }
output_folder_missing() { out=$(dirname "$out")/missing/dst.hex; }
output_folder_read_only() { chmod 555 "$(dirname "$out")"; }
output_is_folder() { rm "$out" && mkdir "$out"; }
large_template() { for _ in $(seq 3000); do cat "$template"; done >"$tpl"; }

fault params-missing params_missing "打开文件失败:@dir@/params.txt"
fault params-unreadable params_unreadable "打开文件失败:@dir@/params.txt"
fault params-folder params_folder "打开文件失败:@dir@/params.txt"
fault template-missing template_missing "打开文件失败:@dir@/tpl.hex"
fault template-unreadable template_unreadable "打开文件失败:@dir@/tpl.hex"
fault template-folder template_folder "打开文件失败:@dir@/tpl.hex"
fault output-folder-missing output_folder_missing "打开文件失败:@dir@/out/missing/dst.hex"
fault output-folder-read-only output_folder_read_only "打开文件失败:@dir@/out/dst.hex"
fault output-is-folder output_is_folder "打开文件失败:@dir@/out/dst.hex"
fault write-fails-midway large_template "写入文件失败:@dir@/out/dst.hex" 512

# Each message has the system's reason on the line after it.
reason_line=$(grep -A1 -xF "打开文件失败:$work/output-folder-read-only/out/dst.hex" \
  "$work/output-folder-read-only.err" | sed -n 2p)
if [ -n "$reason_line" ]; then
  pass "the system's reason follows the message: $reason_line"
else
  fail "no reason after the message: $(cat "$work/output-folder-read-only.err")"
fi

# Without --output: beside q73fit when its folder takes the file, otherwise in the user's
# own data folder ($XDG_DATA_HOME/q73fit/), made when needed.
default_output() {  # NAME PROGRAM_FOLDER_MODE EXPECTED_OUTPUT
  local name=$1 mode=$2 dir=$work/$1
  mkdir -p "$dir/program" "$dir/data"
  cp "$q73fit" "$template" "$dir/program/"
  chmod -R a+rX "$dir"
  chmod "$mode" "$dir/program"
  chmod a+w "$dir/data"
  local expected=${3//@dir@/$dir}
  as_user env XDG_DATA_HOME="$dir/data" "$dir/program/q73fit" import "$example" >"$dir.out" 2>"$dir.err"
  local status=$?
  if [ "$status" -eq 0 ] && grep -qxF "生成了参数的HEX文件:$expected" "$dir.out" &&
    grep -q '^:10B00000145D2567' "$expected"; then
    pass "$name: $expected"
  else
    fail "$name: exit $status, stdout: $(cat "$dir.out"), stderr: $(cat "$dir.err")"
  fi
}
default_output writable-program-folder 777 "@dir@/program/dst_q73_parameters.hex"
default_output read-only-program-folder 555 "@dir@/data/q73fit/dst_q73_parameters.hex"

# Burns here run as root and as nobody: the machine-wide lock file in /tmp is root's, as a
# burn of root's makes it, so that either account may take it whichever burns first.
if [ "$(id -u)" -eq 0 ] && [ ! -e "${TMPDIR:-/tmp}/q73fit-flashloader.lock" ]; then
  install -m 0644 /dev/null "${TMPDIR:-/tmp}/q73fit-flashloader.lock"
fi

# station NAME: $dir=$work/NAME holds program/ with q73fit, the simulator as flashloader.exe
# and a Q73_Fit.ini that puts the record in records/; burn.hex to burn; data/ for the user's
# own folder. Everyone may read it all; what else may be done is up to the case.
station() {
  dir=$work/$1
  mkdir -p "$dir/program" "$dir/records" "$dir/data"
  cp "$q73fit" "$dir/program/"
  cp "$(dirname "$q73fit")/flashsim" "$dir/program/flashloader.exe"
  cp "$template" "$dir/burn.hex"
  printf 'record_folder=%s\n' "$dir/records" >"$dir/program/Q73_Fit.ini"
  chmod -R a+rX "$dir"
}

# A record folder that cannot be written: the attempt goes into the fallback folder in the
# user's own before the tool starts, stderr says where it went and why, and what the record
# held stays.
station record-read-only
printf 'earlier line\r\n' >"$dir/records/burns-$(hostname).csv"
chmod 555 "$dir/records"
chmod 444 "$dir/records/burns-$(hostname).csv"
chmod a+w "$dir/data"
as_user env XDG_DATA_HOME="$dir/data" "$dir/program/q73fit" burn "$dir/burn.hex" >"$dir.out" 2>"$dir.err"
status=$?
elsewhere=$dir/data/q73fit/fallback/burns-$(hostname).csv
if [ "$status" -eq 0 ] && grep -qx "完成烧录:$dir/burn.hex" "$dir.out" &&
  grep -q "^烧录记录没有写到 Q73_Fit.ini 指定的文件夹,而是写在了:$elsewhere(记录文件夹写不进去:$dir/records/journal/" "$dir.err" &&
  grep -q ",成功,0,$dir/burn.hex," "$elsewhere" &&
  [ "$(cat "$dir/records/burns-$(hostname).csv")" = "$(printf 'earlier line\r')" ]; then
  pass "read-only record folder: the line goes into the user's folder, and stderr says so"
else
  fail "read-only record folder: exit $status, stdout: $(cat "$dir.out"), stderr: $(cat "$dir.err")"
fi

# The record folder read-only for one burn, then writable again: the line kept in the fallback
# folder is named by verify-record until the next burn moves it in, chained, and says so.
station fallback-moved-back
chmod a+w "$dir/records" "$dir/data"
record=$dir/records/burns-$(hostname).csv
fallback=$dir/data/q73fit/fallback/burns-$(hostname).csv
run_here() { as_user env XDG_DATA_HOME="$dir/data" "$dir/program/q73fit" "$@" >"$dir.out" 2>"$dir.err"; }
run_here burn "$dir/burn.hex"
chmod 555 "$dir/records" "$dir/records/journal"
chmod 444 "$record"
run_here burn "$dir/burn.hex"
status=$?
run_here verify-record --all
verify=$?
if [ "$status" -eq 0 ] && [ "$verify" -eq 1 ] &&
  grep -qF "本工位有 1 行烧录记录暂时记在 $fallback" "$dir.err"; then
  pass "a line kept in the fallback folder is named by verify-record"
else
  fail "the fallback folder: burn $status, verify-record $verify: $(cat "$dir.out" "$dir.err")"
fi
chmod 777 "$dir/records" "$dir/records/journal"
chmod 666 "$record"
run_here burn "$dir/burn.hex"
status=$?
if [ "$status" -eq 0 ] && grep -qxF "烧录记录:1 行原来记在 $fallback(当时记录文件夹写不进去),现在移进了 $record" "$dir.err" &&
  [ ! -e "$fallback" ] && [ "$(grep -c ",成功,0,$dir/burn.hex," "$record")" -eq 3 ] &&
  python3 "$(dirname "$0")/check_record_chain.py" "$record" >/dev/null && run_here verify-record --all; then
  pass "the next burn that can write the record moves the fallback line in, chained, and says so"
else
  fail "the fallback line moved back: exit $status, stderr: $(cat "$dir.err")"
fi

# A reader that may only read: an attempt's journal it cannot open for writing is an attempt
# it cannot tell about (amber), not one left behind; once the journal shows its tool ended, it is.
station read-only-reader
run_here() { as_user env XDG_DATA_HOME="$dir/data" "$dir/program/q73fit" "$@" >"$dir.out" 2>"$dir.err"; }
XDG_DATA_HOME=$dir/data "$dir/program/q73fit" burn "$dir/burn.hex" >/dev/null 2>&1
mkdir -p "$dir/records/journal"
journal=$dir/records/journal/$(hostname)-20261201090000000-4242-1.csv
sed -n 2p "$dir/records/burns-$(hostname).csv" | sed -E 's/,成功,0,/,未结束,,/; s/,[0-9a-f]{64}\r?$/,\r/' >"$journal"
python3 "$(dirname "$0")/sign_journal.py" "$dir/data/q73fit/station-key.bin" "$journal"
chmod -R a+rX "$dir/records"
chmod 644 "$journal"
run_here verify-record --all
status=$?
if [ "$status" -eq 0 ] && grep -q "^有一次烧录的日志打不开来写入,无法判断是否仍在进行:" "$dir.out"; then
  pass "a journal a reader cannot open for writing: cannot tell, exit 0"
else
  fail "a read-only reader: exit $status, stdout: $(cat "$dir.out"), stderr: $(cat "$dir.err")"
fi
run_here report --json
if [ "$?" -eq 0 ] && python3 -c '
import json, sys
r = json.load(open(sys.argv[1], encoding="utf-8"))
assert r["verified"] and any("无法判断是否仍在进行" in n for n in r["notices"]), r' "$dir.out"; then
  pass "the report of a read-only reader: amber, green"
else
  fail "the report of a read-only reader: $(cat "$dir.err")"
fi
printf '工具进程,999999,0\r\n' >>"$journal"
run_here verify-record --all
status=$?
if [ "$status" -eq 1 ] && grep -q "^有一次烧录还在日志里,没有进烧录记录:" "$dir.err"; then
  pass "its tool known to have ended: left behind, exit 1"
else
  fail "a read-only reader, the tool ended: exit $status, stderr: $(cat "$dir.err")"
fi

# Nowhere to write the attempt down: nothing is started. The simulator would leave its image
# in tool/, which the user q73fit runs as may write to.
station nowhere-to-record
chmod 555 "$dir/records" "$dir/data"
mkdir -m 777 "$dir/tool"
as_user env XDG_DATA_HOME="$dir/data" FLASHSIM_IMAGE="$dir/tool/image.txt" \
  "$dir/program/q73fit" burn "$dir/burn.hex" >"$dir.out" 2>"$dir.err"
status=$?
if [ "$status" -eq 1 ] && [ ! -e "$dir/tool/image.txt" ] && [ ! -s "$dir.out" ] &&
  grep -q "^没有开始烧录:烧录记录写不进去,每次烧录都要先记下来:" "$dir.err"; then
  pass "nowhere to record: nothing started, and stderr says why"
else
  fail "nowhere to record: exit $status, stdout: $(cat "$dir.out"), stderr: $(cat "$dir.err")$(
    [ -e "$dir/tool/image.txt" ] && echo ", and the tool ran")"
fi

# The record made read-only while the tool runs (a read-only bind mount in a mount namespace of
# its own, as root): the tool succeeds but its line cannot go in, so q73fit burn exits 7, not 0;
# history cannot put the attempt in either and exits 7 too; once the record takes lines again,
# the next command puts it in and exits 0.
if [ "$(id -u)" -eq 0 ] && unshare --mount --propagation private true 2>/dev/null; then
  station record-read-only-meanwhile
  record=$dir/records/burns-$(hostname).csv
  unshare --mount --propagation private -- bash -c '
    dir=$1
    export XDG_DATA_HOME=$dir/data
    FLASHSIM_RUN_MS=3000 "$dir/program/q73fit" burn "$dir/burn.hex" >"$dir.out" 2>"$dir.err" &
    burn=$!
    for _ in $(seq 200); do  # Until the attempt is in its journal: the tool starts now.
      [ -n "$(ls -A "$dir/records/journal" 2>/dev/null)" ] && break
      sleep 0.05
    done
    mount --bind "$dir/records" "$dir/records" && mount -o remount,bind,ro "$dir/records"
    wait "$burn"
    echo $? >"$dir.status"
    "$dir/program/q73fit" history >"$dir.history" 2>"$dir.history.err"
    echo $? >"$dir.history.status"
  ' _ "$dir"
  if [ "$(cat "$dir.status")" -eq 7 ] && grep -qx "完成烧录:$dir/burn.hex" "$dir.out" &&
    grep -qx "烧录记录写入失败:$record" "$dir.err" && grep -qi "read-only" "$dir.err" &&
    ! grep -qs ",成功," "$record"; then
    pass "record read-only during the burn: exit 7"
  else
    fail "record read-only during the burn: exit $(cat "$dir.status"), stdout: $(cat "$dir.out"), stderr: $(cat "$dir.err")"
  fi
  if [ "$(cat "$dir.history.status")" -eq 7 ] &&
    grep -q "^烧录记录:没有结束的烧录暂时补记不了:$dir/records/journal/" "$dir.history.err"; then
    pass "history that cannot put the attempt in: exit 7"
  else
    fail "history that cannot put it in: exit $(cat "$dir.history.status"), stderr: $(cat "$dir.history.err")"
  fi
  XDG_DATA_HOME=$dir/data "$dir/program/q73fit" history >"$dir.history" 2>"$dir.history.err"
  status=$?
  if [ "$status" -eq 0 ] && grep -q "^烧录记录:补记了一次没有结束的烧录:" "$dir.history.err" &&
    [ "$(grep -c "$dir/burn.hex" "$record")" -eq 1 ]; then
    pass "the record writable again: the attempt goes in once, exit 0"
  else
    fail "the record writable again: exit $status, stderr: $(cat "$dir.history.err")"
  fi
else
  echo "skipped: the record made read-only during a burn needs root and a mount namespace"
fi

echo "$passes passed"
finish "q73fit import and record faults"
