#!/usr/bin/env bash
# Set-up, then every test: once in a plain build, once under AddressSanitizer and UBSan.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh" "$here/build"
(cd "$here/build" && ctest --output-on-failure -j"$(nproc)" --timeout 300)
"$here/scripts/build.sh" "$here/build-sanitize" -DFERROWIND_SANITIZE=ON
(cd "$here/build-sanitize" && ctest --output-on-failure -j"$(nproc)" --timeout 600)
