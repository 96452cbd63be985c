#!/usr/bin/env bash
# Measures q73fit against plain copies in one run, so that the ratios hold on a noisy
# machine: import against `cat template > out && sync out` and `cp`, peak memory, the
# 20 MB parameter text, show and check of a 46 MB HEX file and of a sparse 52 MB one, and burn
# against running the simulator directly.
set -eu
bin=$(cd "${1:-build/linux/bin}" && pwd)
runs=${RUNS:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The burn record of the burns measured goes here, not into the user's own folder.
export XDG_DATA_HOME=$work/data

# Inputs: templates of 1, 9 and 50 MB (16-byte records, an extended linear address record
# every 64 KiB), a 20 MB parameter text with a million commas, and the 46 MB HEX files.
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
def record(address, kind, data):
    body = bytes([len(data), address >> 8, address & 0xFF, kind]) + bytes(data)
    return ":" + body.hex().upper() + "%02X" % (-sum(body) & 0xFF) + "\r\n"
for name, size in (("t1", 1 << 20), ("t9", 9 << 20), ("t50", 50 << 20)):
    parts, written, upper = [], 0, 0
    while written < size:
        line = record(0, 4, [upper >> 8, upper & 0xFF]); parts.append(line); written += len(line)
        for address in range(0, 0x10000, 16):
            line = record(address, 0, [address & 0xFF] * 16); parts.append(line); written += len(line)
            if written >= size: break
        upper += 1
    parts.append(":00000001FF\r\n")
    open(f"{work}/{name}.hex", "w", newline="").write("".join(parts))
values = " ".join(str(i) for i in range(100))
text = "[" + ",".join(f'"mem{s}:{values}"' for s in range(6)) + ","
filler = '"other":1234567890123,'
text += filler * ((20 << 20) // len(filler)) + "]"
open(f"{work}/big.txt", "w").write(text)
# 50 MB whose mem0 holds millions of values: its 格式不对 message must stay short and fast.
open(f"{work}/huge.txt", "w").write('"mem0:' + "1 " * (25 << 20) + '"')
# A 46 MB HEX file of 32-byte records from address 0 on (the six memories among them), an
# extended linear address record every 64 KiB; and the same backwards, block by block.
blocks, written, upper = [], 0, 0
while written < 46 << 20:
    blocks.append([record(0, 4, [upper >> 8, upper & 0xFF])])
    for address in range(0, 0x10000, 32):
        blocks[-1].append(record(address, 0, bytes((address + i + upper) & 0xFF for i in range(32))))
        written += len(blocks[-1][-1])
        if written >= 46 << 20: break
    upper += 1
end = [":00000001FF\r\n"]
open(f"{work}/h46.hex", "w", newline="").write("".join([line for block in blocks for line in block] + end))
backwards = [line for block in reversed(blocks) for line in [block[0]] + block[:0:-1]]
open(f"{work}/h46b.hex", "w", newline="").write("".join(backwards + end))
# 51.8 MB of one-byte records two addresses apart: no two records touch.
parts, written, upper = [], 0, 0
while written < 51_800_000:
    parts.append(record(0, 4, [upper >> 8, upper & 0xFF])); written += len(parts[-1])
    for address in range(0, 0x10000, 2):
        parts.append(record(address, 0, [(address // 2 + upper) & 0xFF])); written += len(parts[-1])
        if written >= 51_800_000: break
    upper += 1
open(f"{work}/sparse.hex", "w", newline="").write("".join(parts + end))
PY
cp "$(dirname "$0")/../examples/Q72parameters.txt" "$work/params.txt"
mkdir -p "$work/station"
cp "$bin/q73fit" "$work/station/"
cp "$bin/flashsim" "$work/station/flashloader.exe"

median() {  # command... → median seconds
  hyperfine --style none --runs "$runs" --warmup 1 --export-json "$work/h.json" "$@" >/dev/null 2>&1
  python3 -c "import json;print('%.4f' % json.load(open('$work/h.json'))['results'][0]['median'])"
}
peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
ratio() { python3 -c "print(f'{$1/$2:.2f}')"; }
row() { printf '| %-44s | %9s | %9s | %6s | %s |\n' "$@"; }

echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs), $(uname -r)"
echo "Median of $runs runs, in seconds."
echo
row "measurement" "q73fit" "reference" "ratio" "target"
row "---" "---:" "---:" "---:" "---"
for size in 1 9 50; do
  t=$work/t$size.hex o=$work/o$size.hex
  import=$(median "$bin/q73fit import $work/params.txt --template $t --output $o")
  flushed=$(median "cat $t > $work/c$size.hex && sync $work/c$size.hex")
  copy=$(median "cp $t $work/p$size.hex")
  row "import, ${size} MB template, vs cat + sync" "$import" "$flushed" "$(ratio "$import" "$flushed")" "≤ 2"
  row "import, ${size} MB template, vs cp" "$import" "$copy" "$(ratio "$import" "$copy")" ""
  memory=$(peak_kb "$bin/q73fit" import "$work/params.txt" --template "$t" --output "$o")
  row "import, ${size} MB template, peak memory (KB)" "$memory" "" "" "< 8192"
done
records=$(median "$bin/q73fit records $work/big.txt")
row "records, 20 MB text, a million commas" "$records" "" "" "< 1 s"
huge=$(median "$bin/q73fit import $work/huge.txt --template $work/t1.hex --output $work/oh.hex 2>/dev/null || true")
row "import, 50 MB text, 26 million values in mem0 (s)" "$huge" "" "" "< 2 s"
memory=$(peak_kb "$bin/q73fit" import "$work/huge.txt" --template "$work/t1.hex" --output "$work/oh.hex")
row "import, 50 MB text, peak memory (KB)" "$memory" "" "" ""
for hex in h46 h46b; do
  order=$([ "$hex" = h46 ] && echo "" || echo ", backwards")
  for command in show check; do
    seconds=$(median "$bin/q73fit $command $work/$hex.hex >/dev/null")
    row "$command, 46 MB HEX file$order (s)" "$seconds" "" "" "< 3 s"
    memory=$(peak_kb "$bin/q73fit" "$command" "$work/$hex.hex")
    row "$command, 46 MB HEX file$order, peak memory (KB)" "$memory" "" "" "< 65536"
  done
done
sparse_kb=$(($(stat -c %s "$work/sparse.hex") / 1024))
for command in show check; do
  seconds=$(median "$bin/q73fit $command $work/sparse.hex >/dev/null")
  row "$command, 52 MB sparse HEX file (s)" "$seconds" "" "" "< 3 s"
  memory=$(peak_kb "$bin/q73fit" "$command" "$work/sparse.hex")
  row "$command, 52 MB sparse HEX file, peak memory (KB)" "$memory" "" "" "< $((3 * sparse_kb)) (3 × its size)"
done
# The five-year record (912,500 lines) that the microbenchmarks made, read by q73fit history.
record_folder=$(ls -d "${TMPDIR:-/tmp}"/q73-bench-record-3-"$(date +%F)" 2>/dev/null || true)
if [ -z "$record_folder" ]; then
  "$bin/q73_benchmarks" --benchmark_filter=TodaysCounts >/dev/null
  record_folder=$(ls -d "${TMPDIR:-/tmp}"/q73-bench-record-3-"$(date +%F)")
fi
mkdir -p "$work/history"
cp "$bin/q73fit" "$work/history/"
printf 'record_folder=%s\n' "$record_folder" >"$work/history/Q73_Fit.ini"
record_mb=$(python3 -c "import glob,os;print(os.path.getsize(glob.glob('$record_folder/burns-*.csv')[0])/1e6)")
counts=$(Q73_RUNS=$runs "$bin/q73_benchmarks" --benchmark_filter=TodaysCounts --benchmark_format=json 2>/dev/null |
  python3 -c "import json,sys;print('%.4f' % (json.load(sys.stdin)['benchmarks'][0]['real_time']/1000))")
row "today's counts, five-year record (s)" "$counts" "" "" "≤ 0.010"
memory=$(peak_kb "$bin/q73_benchmarks" --benchmark_filter=TodaysCounts --benchmark_min_time=0.1)
row "today's counts, peak memory (KB, with the benchmark)" "$memory" "" "" "< 16384"
# A device's last burn, as every burn with a serial number looks it up: once to make the
# index beside the record, then measured.
"$bin/q73_benchmarks" --benchmark_filter=DeviceLastBurn --benchmark_min_time=0.01 >/dev/null
device=$(Q73_RUNS=$runs "$bin/q73_benchmarks" --benchmark_filter=DeviceLastBurn --benchmark_format=json 2>/dev/null |
  python3 -c "import json,sys;print('%.4f' % (json.load(sys.stdin)['benchmarks'][0]['real_time']/1000))")
row "a device's last burn, five-year record (s)" "$device" "" "" "≤ 0.020"
memory=$(peak_kb "$bin/q73_benchmarks" --benchmark_filter=DeviceLastBurn --benchmark_min_time=0.1)
row "a device's last burn, peak memory (KB, with the benchmark)" "$memory" "" "" "< 16384"
today=$(median "$work/history/q73fit history --today")
row "history --today, five-year record" "$today" "" "" "≤ 0.010"
memory=$(peak_kb "$work/history/q73fit" history --today)
row "history --today, peak memory (KB)" "$memory" "" "" "< 16384"
for form in "" " --json"; do
  whole=$(median "$work/history/q73fit history$form > /dev/null")
  row "history$form, whole record (MB/s)" "$(python3 -c "print(f'{$record_mb/$whole:.0f}')")" "" "" "≥ 100"
  memory=$(peak_kb "$work/history/q73fit" history $form)
  row "history$form, peak memory (KB)" "$memory" "" "" "< 16384"
done
# A lot's production report: over the five-year record with a lot every ten days, and over ten
# stations' records of a year with a lot a day; 5,000 devices each. The microbenchmarks make
# both records.
for records in 5y 10x1y; do
  folder=$(ls -d "${TMPDIR:-/tmp}"/q73-bench-report-$records-"$(date +%F)" 2>/dev/null || true)
  if [ -z "$folder" ]; then
    "$bin/q73_benchmarks" --benchmark_filter=LotReport >/dev/null
    folder=$(ls -d "${TMPDIR:-/tmp}"/q73-bench-report-$records-"$(date +%F)")
  fi
  mkdir -p "$work/report-$records"
  cp "$bin/q73fit" "$work/report-$records/"
  printf 'record_folder=%s\n' "$folder" >"$work/report-$records/Q73_Fit.ini"
  lot=$([ "$records" = 5y ] && echo LOT00091 || echo LOT00182)
  what=$([ "$records" = 5y ] && echo "five-year record" || echo "ten stations' years")
  report="$work/report-$records/q73fit report --lot $lot --html $work/lot-$records.html"
  seconds=$(median "$report")
  row "report of a lot, $what (s)" "$seconds" "" "" "≤ 3"
  memory=$(peak_kb $report)
  row "report of a lot, $what, peak memory (KB)" "$memory" "" "" "≤ 131072"
  row "report of a lot of 5,000 devices, HTML (KB)" "$(($(stat -c %s "$work/lot-$records.html") / 1024))" "" "" "< 5120"
done
# A whole period's report: memory grows with the devices, not with their attempts. 100,000
# devices tried once and five times; beyond the HTML held for writing and what q73fit holds
# with an empty choice, per device.
"$bin/q73_benchmarks" --benchmark_filter=WholePeriodReport >/dev/null
mkdir -p "$work/whole"
cp "$bin/q73fit" "$work/whole/"
base_folder=$(ls -d "${TMPDIR:-/tmp}"/q73-bench-report-devices-100000x1-"$(date +%F)")
printf 'record_folder=%s
' "$base_folder" >"$work/whole/Q73_Fit.ini"
base=$( (/usr/bin/time -f %M "$work/whole/q73fit" report --lot NONE --html "$work/none.html" || true) 2>&1 >/dev/null | tail -1)
for tries in 1 5; do
  folder=$(ls -d "${TMPDIR:-/tmp}"/q73-bench-report-devices-100000x$tries-"$(date +%F)")
  printf 'record_folder=%s
' "$folder" >"$work/whole/Q73_Fit.ini"
  report="$work/whole/q73fit report --lot LOT-W --html $work/whole-$tries.html"
  seconds=$(median "$report")
  row "report of 100,000 devices × $tries attempts (s)" "$seconds" "" "" ""
  memory=$(peak_kb $report)
  html=$(($(stat -c %s "$work/whole-$tries.html") / 1024))
  row "report of 100,000 devices × $tries attempts, peak memory (KB)" "$memory" "" "" ""
  row "… beyond the HTML ($html KB) and an empty report ($base KB), per device (bytes)" \
    "$(((memory - html - base) * 1024 / 100000))" "" "" "≤ 1024"
done
# A record whose end a full disk left as a run of NULs without a line end: history --today as a
# process, and in the microbenchmarks today's lines read back and a recovery's append (which
# cuts the run off first). Each should cost about four times as much at 32 MiB as at 8.
for mib in 8 32; do
  mkdir -p "$work/nuls$mib/records"
  cp "$bin/q73fit" "$work/nuls$mib/"
  printf 'record_folder=%s\n' "$work/nuls$mib/records" >"$work/nuls$mib/Q73_Fit.ini"
  python3 - "$work/nuls$mib/records/burns-$(hostname).csv" "$mib" <<'PY'
import sys, datetime
path, mib = sys.argv[1], int(sys.argv[2])
header = "\ufeff开始时间,用时(毫秒),结果,退出码,HEX文件,SHA-256,参数文件,用户,计算机名,烧录工具,工具最后输出,备注,工具SHA-256,工具版本\r\n"
now = datetime.datetime.now().astimezone().replace(microsecond=0).isoformat()
with open(path, "wb") as f:
    f.write(header.encode("utf-8"))
    for i in range(100):
        f.write(f"{now},1000,成功,0,C:\\a.hex,ab,,tech,LINE-3,C:\\f.exe,,,,\r\n".encode("utf-8"))
    f.write(b"\0" * (mib << 20))
PY
  seconds=$(median "$work/nuls$mib/q73fit history --today >/dev/null")
  row "history --today, $mib MiB of NULs at the end (s)" "$seconds" "" "" "linear"
  # Read forward, the run is passed over without its bytes held.
  for command in "verify-record" "history" "report --json"; do
    memory=$( (/usr/bin/time -f %M $work/nuls$mib/q73fit $command || true) 2>&1 >/dev/null | tail -1)
    row "$command, $mib MiB of NULs at the end, peak memory (KB)" "$memory" "" "" "< 16384"
  done
  for name in TodayBehindNuls RecoveryAppendAfterNuls; do
    seconds=$("$bin/q73_benchmarks" --benchmark_filter="$name/$mib\$" --benchmark_format=json 2>/dev/null |
      python3 -c "import json,sys;print('%.4f' % (json.load(sys.stdin)['benchmarks'][0]['real_time']/1000))")
    what=$([ "$name" = TodayBehindNuls ] && echo "today's lines read back" || echo "a recovery's append")
    row "$what, $mib MiB of NULs at the end (s)" "$seconds" "" "" "linear"
  done
done
burn=$(median "$work/station/q73fit burn $work/o1.hex")
direct=$(median "$work/station/flashloader.exe program $work/o1.hex -v")
row "burn vs the simulator run directly" "$burn" "$direct" "$(ratio "$burn" "$direct")" "≤ 1.3"
