#!/usr/bin/env bash
# Runs the benchmarks, each beside its peer tools in the same run, and prints their tables.
#   bench/run.sh [NAME...]     NAME: transformers tcpserver idle tcpclient redirector udpmanager bridge
#                              (all when none is named; each name runs that group alone)
# Environment: BUILD_DIR (default build-bench), RUNS (interleaved rounds, default 5), SECONDS_EACH (the
# longest a throughput figure runs, default 1), MIB (the most it moves, default 256), IDLE (seconds of
# idle CPU in the tables, default 2), IDLE_DEVICES (seconds per idle-devices figure, default 5),
# IDLE_RUNS (the idle-devices group's rounds, default 3), BASE_HOST (a ferrowind-host built from an
# earlier commit, measured beside ours in the same rounds).
# ser2net and socat are installed from the distribution when missing.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$repo/build-bench}"
runs="${RUNS:-5}"
seconds="${SECONDS_EACH:-1}"
mib="${MIB:-256}"
idle="${IDLE:-2}"
idle_devices="${IDLE_DEVICES:-5}"
idle_runs="${IDLE_RUNS:-3}"
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(transformers tcpserver idle tcpclient redirector udpmanager bridge)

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
    --mib "$mib" --seconds "$seconds" --idle "$idle" --work "$work")
[ -z "${BASE_HOST:-}" ] || common+=(--base-host "$BASE_HOST")
for name in "${names[@]}"; do
    echo
    echo "## $name"
    began=$(date +%s)
    case "$name" in
    transformers) BUILD_DIR="$build" RUNS="$runs" "$repo/bench/transformers/run.sh" 16 ;;
    tcpserver) "$build/bin/bench_tcpserver" "${common[@]}" --round-trips 300 ;;
    idle) "$build/bin/bench_idle_devices" "${common[@]}" --idle "$idle_devices" --runs "$idle_runs" ;;
    tcpclient | redirector | udpmanager | bridge)
        "$build/bin/bench_$name" "${common[@]}" --round-trips 300 ;;
    *)
        echo "unknown benchmark $name" >&2
        exit 2
        ;;
    esac
    echo "($name: $(($(date +%s) - began)) s)" >&2
done
