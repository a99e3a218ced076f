#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build side by side, each from a scratch copy of its seed corpus
# (fuzz/corpus/<name>/ for the target fuzz_<name>) with its dictionary (fuzz/<name>.dict) when
# there is one. Fails when a target finds anything (crash, sanitizer report, leak, timeout, out of
# memory) or runs no input at all; the finding's input is kept in the scratch folder named.
# Each target runs a fixed number of inputs from a fixed seed, with no corpus reloads, so that a
# run is repeatable: the same build meets the same inputs on any machine. A slow machine that
# reaches the time cap first runs a prefix of the same sequence.
#   usage: scripts/run-fuzz.sh [BUILD_DIR]
#   (default build-fuzz; FUZZ_RUNS, default 20000 inputs; FUZZ_SECONDS, the cap, default 60;
#   FUZZ_SEED, default 1: another seed meets inputs CI has not tried)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz}
runs=${FUZZ_RUNS:-20000}
seconds=${FUZZ_SECONDS:-60}
seed=${FUZZ_SEED:-1}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/mox-fuzz.XXXXXX")
targets=()
for program in "$build"/fuzz/fuzz_*; do
  [[ -x $program && -f $program ]] && targets+=("$(basename "$program")")
done
if [[ ${#targets[@]} -eq 0 ]]; then
  echo "no fuzz targets in $build/fuzz" >&2
  exit 1
fi

# Inputs as long as realistic assets, past the largest seed; targets not listed take libFuzzer's
# default (the largest seed, or 4096 bytes).
declare -A max_len=([gltf]=262144 [fbx]=131072 [collada]=131072 [texture]=65536 [package]=262144)

export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
declare -A pids
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  mkdir -p "$scratch/$target"
  if [[ -d fuzz/corpus/$name ]]; then
    cp -r "fuzz/corpus/$name/." "$scratch/$target/"
  fi
  options=(-runs="$runs" -max_total_time="$seconds" -seed="$seed" -reload=0 -rss_limit_mb=2048 -timeout=10 -entropic=0 -print_final_stats=1
           -artifact_prefix="$scratch/$target-")
  [[ -f fuzz/$name.dict ]] && options+=(-dict="fuzz/$name.dict")
  [[ -n ${max_len[$name]:-} ]] && options+=(-max_len="${max_len[$name]}")
  "$build/fuzz/$target" "${options[@]}" "$scratch/$target" > "$scratch/$target.log" 2>&1 &
  pids[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
  status=0
  wait "${pids[$target]}" || status=$?
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/$target.log" | tail -n 1)
  if [[ $status -ne 0 || -z $executed || $executed -eq 0 ]]; then
    echo "FAIL $target (exit $status, ${executed:-0} inputs); log and inputs in $scratch" >&2
    tail -n 40 "$scratch/$target.log" >&2
    failed=1
  else
    echo "ok   $target: $executed inputs"
  fi
done
if [[ $failed -eq 0 ]]; then
  rm -rf "$scratch"
fi
exit $failed
