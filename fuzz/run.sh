#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for SECONDS seconds, all at once,
# each on a working corpus seeded from fuzz/corpus/<target>/ (new inputs stay
# in the build directory, BUILD/fuzz-corpus/<target>/; the seeds are only
# read), with fuzz/<target>.dict as its dictionary where there is one. Any crash, sanitizer
# report, leak or hang (an input running longer than the time-out) fails the
# run; its input is kept in BUILD/fuzz-artifacts/<target>/ and printed.
#
# Usage: fuzz/run.sh BUILD SECONDS
set -u
build=${1:?build directory}
seconds=${2:?seconds per target}
here=$(cd "$(dirname "$0")" && pwd)
per_input_timeout=20  # seconds one input may take before it counts as a hang

targets=()
for exe in "$build"/*_fuzz; do [ -x "$exe" ] && targets+=("$(basename "$exe")"); done
if [ ${#targets[@]} -eq 0 ]; then echo "no fuzz targets in $build" >&2; exit 1; fi

pids=()
for t in "${targets[@]}"; do
  work="$build/fuzz-corpus/$t"
  art="$build/fuzz-artifacts/$t"
  mkdir -p "$work" "$art" "$here/corpus/$t"
  dict=()
  [ -f "$here/$t.dict" ] && dict=(-dict="$here/$t.dict")
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/$t" -max_total_time="$seconds" -timeout="$per_input_timeout" -rss_limit_mb=2048 \
    -print_final_stats=0 -artifact_prefix="$art/" "${dict[@]}" "$work" "$here/corpus/$t" \
    >"$build/fuzz-$t.log" 2>&1 &
  pids+=($!)
done

failed=0
passed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -Eo '^#[0-9]+' "$build/fuzz-$t.log" | tail -1)
    echo "fuzz $t: ok (${runs:-#0} runs in ${seconds}s)"
    passed=$((passed + 1))
  else
    echo "fuzz $t: FAILED, see $build/fuzz-$t.log"
    grep -E "ERROR|SUMMARY|property failed|hang|exit code|runtime error" "$build/fuzz-$t.log" | head -5
    ls "$build/fuzz-artifacts/$t" 2>/dev/null | sed 's/^/  input: /'
    failed=$((failed + 1))
  fi
done
echo "fuzz targets: $passed clean, $failed failed"
[ "$failed" -eq 0 ]
