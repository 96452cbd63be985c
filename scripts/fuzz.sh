#!/usr/bin/env bash
# Runs each fuzz target for a while, then prints how much of the code each one reached
# (libFuzzer's final cov: edges and ft: features). New inputs go to build/fuzz-corpus/TARGET;
# a finding (a crash, a sanitizer report, a failed invariant) leaves its input in
# build/fuzz-findings/ and makes this script fail, naming the target and the input. Add the
# inputs worth keeping to fuzz/corpus/TARGET, where `make test` replays them. The targets:
# every fuzz_* built in build/fuzz/bin, or those named in Q73_FUZZ_ONLY.
set -u
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/fuzz/bin
findings=$root/build/fuzz-findings
mkdir -p "$findings"
failed=""
table=""
if [ -n "${Q73_FUZZ_ONLY:-}" ]; then
  read -r -a targets <<<"$Q73_FUZZ_ONLY"
else
  targets=()
  for built in "$bin"/fuzz_*; do
    [ -x "$built" ] && targets+=("${built##*/fuzz_}")
  done
fi
if [ "${#targets[@]}" -eq 0 ]; then
  echo "no fuzz targets in $bin: build them first (cmake --build --preset fuzz --target fuzz_targets)" >&2
  exit 1
fi
for target in "${targets[@]}"; do
  corpus=$root/build/fuzz-corpus/$target
  log=$root/build/fuzz-$target.log
  mkdir -p "$corpus"
  dict=()
  [ -f "$root/fuzz/$target.dict" ] && dict=(-dict="$root/fuzz/$target.dict")
  echo "== fuzz_$target for ${seconds}s"
  started=$SECONDS
  "$bin/fuzz_$target" "${dict[@]}" -max_total_time="$seconds" -max_len=65536 \
    -artifact_prefix="$findings/$target-" -print_final_stats=1 \
    "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1
  status=$?
  elapsed=$((SECONDS - started))
  grep -E "^(stat::|==|SUMMARY|Done|ParseDictionary)|invariant failed" "$log"
  # The last status line: "#RUNS DONE cov: N ft: N corp: N/SIZE ...", or the one before a finding.
  last=$(grep -E '^#[0-9]+.*cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
  runs=$(sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$last")
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  units=$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$last")
  result=ok
  if [ "$status" -ne 0 ]; then
    saved=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    echo "FINDING in fuzz_$target (exit $status): input ${saved:-not saved}; log $log" >&2
    failed="$failed $target"
    result="FINDING: ${saved:-input not saved}"
  fi
  table+=$(printf '%-16s %8s %12s %6s %7s %7s  %s' "$target" "${elapsed}s" "${runs:--}" \
    "${cov:--}" "${ft:--}" "${units:--}" "$result")$'\n'
done
echo
printf '%-16s %8s %12s %6s %7s %7s  %s\n' target time runs cov ft corpus result
printf '%s' "$table"
if [ -n "$failed" ]; then
  echo "make fuzz: findings in:$failed" >&2
  exit 1
fi
