#!/usr/bin/env bash
# Installs what the benchmarks use beyond the build and its tests: LÖVE (the
# yardstick of bench/love_compare.sh), perf (the frame split of
# bench/bunnymark/run_bunnymark.sh --profile) and GNU time (peak memory).
# Not part of `make test`.
set -euo pipefail
packages=(love linux-perf time xvfb xauth)
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
