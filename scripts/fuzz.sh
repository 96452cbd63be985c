#!/usr/bin/env bash
# Runs each fuzz target for a while. New inputs go to build/fuzz-corpus/TARGET; a crash
# leaves its input in build/fuzz-findings/. Add the inputs worth keeping to
# fuzz/corpus/TARGET, where `make test` replays them.
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/fuzz/bin
mkdir -p "$root/build/fuzz-findings"
for target in parameter_text template_patch intel_hex windows_argv; do
  corpus=$root/build/fuzz-corpus/$target
  mkdir -p "$corpus"
  dict=()
  [ -f "$root/fuzz/$target.dict" ] && dict=(-dict="$root/fuzz/$target.dict")
  echo "== fuzz_$target for ${seconds}s"
  "$bin/fuzz_$target" "${dict[@]}" -max_total_time="$seconds" -max_len=65536 \
    -artifact_prefix="$root/build/fuzz-findings/$target-" -print_final_stats=1 \
    "$corpus" "$root/fuzz/corpus/$target" 2>&1 | grep -E "^(stat::|==|SUMMARY|Done|ParseDictionary)|invariant failed" || true
done
