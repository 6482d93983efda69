#!/usr/bin/env bash
# Builds the transformer benchmark, runs it and sed -E on the same data, checks every output against
# sed's at every chunk size, and times the chain as a whole process over the file beside sed.
#   bench/transformers/run.sh [MEBIBYTES]     (BUILD_DIR overrides the build folder, RUNS the repeats)
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$repo/build-bench}"
mib="${1:-16}"
runs="${RUNS:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j8 --target bench_transformers >/dev/null
bench="$build/bin/bench_transformers"

data="$work/data.txt"
"$bench" --make-data "$data" "$mib"
bytes=$(stat -c %s "$data")
echo "data: $bytes bytes of text lines; MB = 10^6 bytes; $(nproc) cores; $(sed --version | head -1)"
echo
echo "== transformers (in memory, fed in chunks) =="
"$bench" "$data" "$work" | tee "$work/figures.txt"

# Median of $runs runs of a command over the file (in the page cache), output to /dev/null, in MB/s.
median_rate() {
    local rates=()
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        rates+=($((bytes * 1000 / (end - start))))
    done
    printf '%s\n' "${rates[@]}" | sort -n | awk '{ r[NR] = $1 } END { print r[int((NR + 1) / 2)] }'
}

# Each compared case: its index in the benchmark, its name, and sed's script for the same work.
compared=("2|text line mode|" "3|binary line mode|" "4|text regex replace|s/([0-9]+)/<\\1>/g"
    "5|binary byte replace|s/status=/s:/g")

echo
echo "== whole processes over the file: the chain (64 KiB reads) and sed -E, median of $runs =="
printf '%-22s %-24s %10s %10s %8s\n' "case" "sed script" "chain MB/s" "sed MB/s" "ratio"
declare -A sed_mbps
for entry in "${compared[@]}"; do
    IFS='|' read -r index name script <<<"$entry"
    chain=$(median_rate "$bench" --filter "$index" "$data")
    sed_mbps[$name]=$(median_rate sed -E "$script" "$data")
    SCRIPT="'$script'" awk -v n="$name" -v c="$chain" -v d="${sed_mbps[$name]}" \
        'BEGIN { printf "%-22s %-24s %10d %10d %8.2f\n", n, ENVIRON["SCRIPT"], c, d, c / d }'
done

echo
echo "== ratio: transformer in memory MB/s / sed process MB/s =="
printf '%-22s %10s %10s %10s\n' "case" "64 B" "4 KiB" "64 KiB"
for entry in "${compared[@]}"; do
    IFS='|' read -r _ name _ <<<"$entry"
    awk -v c="$name" -v s="${sed_mbps[$name]}" '
        index($0, c) == 1 { r[++n] = $NF / s }
        END { printf "%-22s %10.2f %10.2f %10.2f\n", c, r[1], r[2], r[3] }' "$work/figures.txt"
done

# Every output, at every chunk size and as a whole process, must be sed's.
echo
failed=0
for entry in "${compared[@]}"; do
    IFS='|' read -r index name script <<<"$entry"
    sed -E "$script" "$data" >"$work/sed.out"
    "$bench" --filter "$index" "$data" >"$work/filter.out"
    for out in "$work/case$index.64.out" "$work/case$index.4096.out" "$work/case$index.65536.out" \
        "$work/filter.out"; do
        if cmp -s "$work/sed.out" "$out"; then
            echo "$name: $(basename "$out") identical to sed's output"
        else
            echo "$name: $(basename "$out") DIFFERS from sed's output"
            failed=1
        fi
    done
done
exit $failed
