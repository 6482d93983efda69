#!/usr/bin/env bash
# Runs every benchmark, each beside its peer tools in the same run, and prints their tables.
#   bench/run.sh [NAME...]     NAME: transformers tcpserver tcpclient redirector udpmanager bridge (all)
# Environment: BUILD_DIR (default build-bench), RUNS (repeats, default 5), MIB (MiB per throughput
# figure, default 8), IDLE (seconds of idle CPU, default 10), BASE_HOST (a ferrowind-host built from an
# earlier commit, measured beside ours in the same runs).
# ser2net and socat are installed from the distribution when missing.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$repo/build-bench}"
runs="${RUNS:-5}"
mib="${MIB:-8}"
idle="${IDLE:-10}"
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(transformers tcpserver tcpclient redirector udpmanager bridge)

need=()
command -v socat >/dev/null 2>&1 || need+=(socat)
command -v ser2net >/dev/null 2>&1 || [ -x /usr/sbin/ser2net ] || need+=(ser2net)
if [ ${#need[@]} -gt 0 ]; then
    echo "installing ${need[*]}" >&2
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q "${need[@]}" >/dev/null
fi
ser2net=$(command -v ser2net || echo /usr/sbin/ser2net)

cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j8 --target benchmarks >/dev/null
work=$(mktemp -d /tmp/bench.XXXXXX)
echo "configurations and logs: $work" >&2
echo "$(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores; $(ser2net -v 2>&1 | head -1); $(socat -V | grep 'socat version' | cut -d' ' -f1-3)"

common=(--host "$build/bin/ferrowind-host" --socat "$(command -v socat)" --ser2net "$ser2net" --runs "$runs"
    --mib "$mib" --idle "$idle")
[ -z "${BASE_HOST:-}" ] || common+=(--base-host "$BASE_HOST")
for name in "${names[@]}"; do
    echo
    echo "## $name"
    case "$name" in
    transformers) BUILD_DIR="$build" RUNS="$runs" "$repo/bench/transformers/run.sh" 16 ;;
    tcpserver) "$build/bin/bench_tcpserver" "${common[@]}" --work "$work" --fanout-mib 4 --round-trips 2000 ;;
    tcpclient | redirector | udpmanager | bridge)
        "$build/bin/bench_$name" "${common[@]}" --work "$work" --round-trips 1000 ;;
    *)
        echo "unknown benchmark $name" >&2
        exit 2
        ;;
    esac
done
