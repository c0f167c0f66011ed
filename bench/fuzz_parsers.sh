#!/usr/bin/env bash
# fuzz_parsers.sh [SECONDS] [CORPORA_DIR]: builds the XML and JSON fuzz
# targets (tests/fuzz/{xml,json}_fuzz.cpp) with clang's libFuzzer, ASan and
# UBSan, and runs each for SECONDS (default 60), seeded from
# tests/fuzz/corpus/NAME and, when CORPORA_DIR holds them, the conformance
# corpora (tests/bridge/conformance/fetch_corpora.sh). Prints the runs,
# coverage and crashes of each. Needs clang-14 and libclang-rt-14-dev.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
corpora=${2:-$root/build/default/conformance_corpora}
out=$root/build/fuzz-parsers
mkdir -p "$out"
mruby=$root/build/mruby
defines=$(sed 's/^/-D/' "$mruby/defines.txt" | tr '\n' ' ')
cxx="clang++-14 -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined"
common="$root/bridge/xml.cpp $root/bridge/json_tokens.cpp $root/bridge/parse_bindings.cpp $root/services/fileutil.cpp $root/services/text.cpp $root/services/fps.cpp"
flags="-I$root -I$mruby/include $defines $(pkg-config --cflags sdl2 physfs libcjson expat)"
libs="$mruby/host/lib/libmruby.a $(pkg-config --libs sdl2 physfs libcjson expat) -lm"
status=0
for name in xml json; do
  $cxx $flags "$root/tests/fuzz/${name}_fuzz.cpp" $common $libs -o "$out/${name}_fuzz"
  work=$out/corpus-$name
  mkdir -p "$work" "$out/crashes-$name"
  seeds=("$root/tests/fuzz/corpus/$name")
  [ "$name" = xml ] && [ -d "$corpora/xmltest" ] && seeds+=("$corpora/xmltest")
  [ "$name" = json ] && [ -d "$corpora/json" ] && seeds+=("$corpora/json")
  log=$out/$name.log
  if "$out/${name}_fuzz" "$work" "${seeds[@]}" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
      -rss_limit_mb=2048 -artifact_prefix="$out/crashes-$name/" -print_final_stats=1 >"$log" 2>&1; then
    result=ok
  else
    result="CRASH (see $log and $out/crashes-$name/)"
    status=1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo '?')
  echo "$name: $seconds s, $runs runs, coverage $cov edges, $(ls "$out/crashes-$name" | wc -l) crash files, $result"
done
exit $status
