#!/usr/bin/env bash
# Set-up, build, then the host's built-in demo.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh" "$here/build"
exec "$here/build/bin/ferrowind-host" demo "$@"
