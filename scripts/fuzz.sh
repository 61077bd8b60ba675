#!/usr/bin/env bash
# Builds the fuzz targets (preset fuzz: clang, libFuzzer, ASan + UBSan) and runs each
# for a few seconds from its seed corpus under fuzz/corpus/.
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
# New inputs go to build/fuzz/corpus/NAME (never into the committed seeds); a finding
# is written to build/fuzz/findings/ and the script fails.
# FUZZ_ALLOCATION_FAILURES=1 makes lisp_functions run calls out of memory as well
# (the plug-in's allocations and the host's); its inputs then go to
# build/fuzz/corpus/lisp_functions_oom, and those of the normal run serve as seeds.
# Extra libFuzzer options go in FUZZ_OPTIONS (for instance "-fork=1 -ignore_ooms=1
# -ignore_timeouts=1" to go on after findings of those kinds).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
seconds=${1:-5}
shift || true
jobs=${SURVEY_JOBS:-$(nproc)}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for seeds in fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done
fi
mkdir -p build/fuzz/findings
status=0
for name in "${targets[@]}"; do
  run=$name
  seeds=(fuzz/corpus/"$name")
  if [ -n "${FUZZ_ALLOCATION_FAILURES:-}" ]; then
    run=${name}_oom
    if [ -d build/fuzz/corpus/"$name" ]; then seeds+=(build/fuzz/corpus/"$name"); fi
  fi
  work=build/fuzz/corpus/$run
  mkdir -p "$work"
  echo "== fuzz_$name: $seconds s"
  if ! ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
       build/fuzz/bin/fuzz_"$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 ${FUZZ_OPTIONS:-} \
         -artifact_prefix=build/fuzz/findings/"$run"- "$work" "${seeds[@]}" 2>build/fuzz/"$run".log; then
    tail -n 60 build/fuzz/"$run".log
    status=1
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" build/fuzz/"$run".log || true
done
exit $status
