#!/usr/bin/env bash
# Builds the transformer benchmark, runs it and sed -E on the same data, and prints both.
#   bench/transformers/run.sh [MEBIBYTES]     (BUILD_DIR overrides the build folder)
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$repo/build-bench}"
mib="${1:-16}"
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

# Best of three runs of sed on the file (in the page cache), output to /dev/null.
sed_rate() {
    local best=0
    for _ in 1 2 3; do
        local start end
        start=$(date +%s%N)
        sed -E "$1" "$data" >/dev/null
        end=$(date +%s%N)
        local rate=$(( bytes * 1000 / (end - start) ))
        (( rate > best )) && best=$rate
    done
    echo "$best"
}

echo
echo "== sed -E on the same data =="
printf '%-22s %-24s %8s\n' "case" "script" "MB/s"
declare -A sed_mbps
for entry in "line mode|" "regex replace|s/([0-9]+)/<\\1>/g" "byte replace|s/status=/s:/g"; do
    name="${entry%%|*}"
    script="${entry#*|}"
    sed_mbps[$name]=$(sed_rate "$script")
    printf '%-22s %-24s %8s\n' "$name" "'$script'" "${sed_mbps[$name]}"
done

echo
echo "== ratio: transformer MB/s / sed MB/s =="
printf '%-22s %10s %10s %10s\n' "case" "64 B" "4 KiB" "64 KiB"
for pair in "text line mode|line mode" "binary line mode|line mode" "text regex replace|regex replace" \
    "binary byte replace|byte replace"; do
    case_name="${pair%%|*}"
    sed_name="${pair#*|}"
    awk -v c="$case_name" -v s="${sed_mbps[$sed_name]}" '
        index($0, c) == 1 { r[++n] = $NF / s }
        END { printf "%-22s %10.2f %10.2f %10.2f\n", c, r[1], r[2], r[3] }' "$work/figures.txt"
done

# The line-mode cases must produce what sed produces.
echo
sed -E 's/([0-9]+)/<\1>/g' "$data" | cmp -s - "$work/case4.out" && echo "regex output identical to sed's" ||
    echo "regex output DIFFERS from sed's"
sed -E 's/status=/s:/g' "$data" | cmp -s - "$work/case5.out" && echo "byte replace output identical to sed's" ||
    echo "byte replace output DIFFERS from sed's"
cmp -s "$data" "$work/case2.out" && echo "line mode output identical to its input" ||
    echo "line mode output DIFFERS from its input"
