#!/usr/bin/env bash
# Runs each fuzz target for a while. New inputs go to build/fuzz-corpus/TARGET; a finding
# (a crash, a sanitizer report, a failed invariant) leaves its input in build/fuzz-findings/
# and makes this script fail, naming the target and the input. Add the inputs worth keeping
# to fuzz/corpus/TARGET, where `make test` replays them.
set -u
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/fuzz/bin
findings=$root/build/fuzz-findings
mkdir -p "$findings"
failed=""
for target in ${Q73_FUZZ_ONLY:-parameter_text template_patch intel_hex windows_argv record_line settings device_serial}; do
  corpus=$root/build/fuzz-corpus/$target
  log=$root/build/fuzz-$target.log
  mkdir -p "$corpus"
  dict=()
  [ -f "$root/fuzz/$target.dict" ] && dict=(-dict="$root/fuzz/$target.dict")
  echo "== fuzz_$target for ${seconds}s"
  "$bin/fuzz_$target" "${dict[@]}" -max_total_time="$seconds" -max_len=65536 \
    -artifact_prefix="$findings/$target-" -print_final_stats=1 \
    "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1
  status=$?
  grep -E "^(stat::|==|SUMMARY|Done|ParseDictionary)|invariant failed" "$log"
  if [ "$status" -ne 0 ]; then
    saved=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    echo "FINDING in fuzz_$target (exit $status): input ${saved:-not saved}; log $log" >&2
    failed="$failed $target"
  fi
done
if [ -n "$failed" ]; then
  echo "make fuzz: findings in:$failed" >&2
  exit 1
fi
