#!/bin/sh
# Runs our TcpServer (through ferrowind-host), ser2net and socat one after another on one
# pseudo-terminal and prints their figures with ours as ratios to each.
# Usage: bench/tcpserver/run.sh [MEBIBYTES]   (BUILD_DIR=... picks the build folder)
set -e
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build-bench}
MIB=${1:-64}
for tool in ser2net socat; do
    command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] || { echo "$tool is not installed" >&2; exit 1; }
done
cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j8 --target bench_tcpserver >/dev/null
WORK=$(mktemp -d /tmp/bench-tcpserver.XXXXXX)
echo "configurations and logs: $WORK" >&2
"$BUILD_DIR/bin/bench_tcpserver" --host "$BUILD_DIR/bin/ferrowind-host" --ser2net "$(command -v ser2net || echo /usr/sbin/ser2net)" \
    --socat "$(command -v socat)" --work "$WORK" --mib "$MIB" --fanout-mib 8 --idle 10 --round-trips 2000
