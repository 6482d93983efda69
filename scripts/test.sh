#!/usr/bin/env bash
# Set-up, then every test: once in a plain build, once under AddressSanitizer and UBSan, and once
# under ThreadSanitizer (built with g++: clang's TSan runtime does not link the plug-in, which is
# linked with --no-undefined).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh" "$here/build"
(cd "$here/build" && ctest --output-on-failure -j"$(nproc)" --timeout 300)
"$here/scripts/build.sh" "$here/build-sanitize" -DFERROWIND_SANITIZE=ON
(cd "$here/build-sanitize" && ctest --output-on-failure -j"$(nproc)" --timeout 600)
"$here/scripts/build.sh" "$here/build-tsan" -DFERROWIND_TSAN=ON -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
(cd "$here/build-tsan" && ctest --output-on-failure -j"$(nproc)" --timeout 600)
