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

# The chain works on bytes, so sed does too, not on the characters of a UTF-8 locale.
csed() { LC_ALL=C sed "$@"; }

data="$work/data.txt"
"$bench" --make-data "$data" "$mib"
bytes=$(stat -c %s "$data")
echo "data: $bytes bytes of text lines; MB = 10^6 bytes; $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores; $(csed --version | head -1), LC_ALL=C"
echo
echo "== transformers (in memory, fed in chunks; MB/s, one figure each) =="
"$bench" "$data" "$work" >"$work/figures.txt"
# One row per case, one column per chunk size.
awk 'NR == 1 { next }
    {
        name = $1
        for (i = 2; i < NF - 1; ++i) name = name " " $i
        if (!(name in known)) { known[name] = 1; order[++cases] = name }
        if (!($(NF - 1) in sized)) { sized[$(NF - 1)] = 1; size[++sizes] = $(NF - 1) }
        rate[name, $(NF - 1)] = $NF
    }
    END {
        printf "| case |"
        for (j = 1; j <= sizes; ++j) printf " %s |", size[j] < 1024 ? size[j] " B" : size[j] / 1024 " KiB"
        printf "\n|---|"
        for (j = 1; j <= sizes; ++j) printf "---:|"
        print ""
        for (i = 1; i <= cases; ++i) {
            printf "| %s |", order[i]
            for (j = 1; j <= sizes; ++j) printf " %s |", rate[order[i], size[j]]
            print ""
        }
    }' "$work/figures.txt"

# $runs runs of a command over the file (in the page cache), output to /dev/null: MB/s of each.
rates() {
    for _ in $(seq "$runs"); do
        local start end
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        awk -v b="$bytes" -v ns="$((end - start))" 'BEGIN { printf "%.1f ", b * 1000 / ns }'
    done
}

# Each compared case: its index in the benchmark, its name, and sed's script for the same work.
compared=("2|text line mode|" "3|binary line mode|" "4|text regex replace|s/([0-9]+)/<\\1>/g"
    "5|binary byte replace|s/status=/s:/g")

echo
echo "== like for like: the chain as a whole process (64 KiB reads) and sed -E over the file, $runs runs each;"
echo "   beside them the chain in memory at each chunk size (one figure each) =="
for entry in "${compared[@]}"; do
    IFS='|' read -r index name script <<<"$entry"
    export measure="$name, \`sed -E '$script'\` (MB/s)"
    printf '%s\t%s\t%s\n' "$measure" "chain" "$(rates "$bench" --filter "$index" "$data")"
    for chunk in 64:"64 B" 4096:"4 KiB" 65536:"64 KiB"; do
        awk -v c="$name" -v size="${chunk%%:*}" -v s="in memory ${chunk#*:}" \
            'index($0, c) == 1 && $(NF - 1) == size { printf "%s\t%s\t%s\n", ENVIRON["measure"], s, $NF }' \
            "$work/figures.txt"
    done
    printf '%s\t%s\t%s\n' "$measure" "sed -E" "$(rates csed -E "$script" "$data")"
done | "$bench" --table "sed -E"

# Every output, at every chunk size and as a whole process, must be sed's.
echo
failed=0
for entry in "${compared[@]}"; do
    IFS='|' read -r index name script <<<"$entry"
    csed -E "$script" "$data" >"$work/sed.out"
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
