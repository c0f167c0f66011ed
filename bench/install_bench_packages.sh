#!/usr/bin/env bash
# Installs what the benchmarks use beyond the build and its tests: LÖVE (the
# yardstick of bench/love_compare.sh), perf (the frame split of
# bench/bunnymark/run_bunnymark.sh --profile) and GNU time (peak memory).
# Not part of `make test`.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../tools/setup/install_packages.sh" love linux-perf time
