#!/usr/bin/env bash
# Builds the benchmarks of bench/ with the optimised preset (`release`, build/release)
# and runs them one after the other with their default sizes. Each table goes to
# build/bench/<benchmark>.txt, headed by the date, the machine (processor, cores) and
# the load (uptime) before and after the run; the tables are printed as well.
#   bash scripts/bench.sh                     every benchmark
#   bash scripts/bench.sh contours corvel ... only those (names as in bench_<name>)
# All of them take about five minutes (after the build) on a machine of 8 cores, simhost_memory
# about one more and work_limits about five more (bench/README.md has the latest run); work_limits
# needs about 4 GB of memory, simhost_memory about 1 GB.
# SURVEY_JOBS limits the build's jobs (default: every core); the benchmarks themselves
# run one at a time.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
all=(corvel tin_generation tin_volumes contours gridvol elevation grb_checks vendra_import vendra_find
  zururuv_sort zururuv_tools simhost_memory work_limits)
names=("$@")
[ ${#names[@]} -gt 0 ] || names=("${all[@]}")
for name in "${names[@]}"; do
  case " ${all[*]} " in
  *" $name "*) ;;
  *)
    echo "bench: no benchmark '$name' (one of: ${all[*]})" >&2
    exit 2
    ;;
  esac
done

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "${SURVEY_JOBS:-$(nproc)}" --target "${names[@]/#/bench_}"

out=build/bench
mkdir -p "$out"
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)
status=0
for name in "${names[@]}"; do
  table=$out/$name.txt
  echo "== bench_$name -> $table"
  {
    echo "bench_$name, $(date '+%Y-%m-%d %H:%M %Z'), commit $(git rev-parse --short HEAD 2>/dev/null || echo '?')"
    echo "machine: ${cpu:-unknown processor}, $(nproc) cores"
    echo "load before: $(uptime)"
    echo
  } >"$table"
  start=$(date +%s)
  if ! "build/release/bin/bench_$name" >>"$table" 2>&1; then
    echo "(bench_$name failed)" >>"$table"
    status=1
  fi
  {
    echo
    echo "load after: $(uptime)"
    echo "ran $(($(date +%s) - start)) s"
  } >>"$table"
  cat "$table"
done
exit $status
