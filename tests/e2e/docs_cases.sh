#!/usr/bin/env bash
# The documentation export in the real program: the files land below the
# install folder, and a browser's parser (html5lib) reads the page without
# errors, scripts or dangling table-of-contents links.
#   docs_cases.sh DIST_DIR
# Prints PASS, or FAIL with the program's output, and exits 0 or 1.
set -uo pipefail
dist=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/hvdocs.XXXXXX)
trap 'rm -rf "$work"' EXIT
copy=$work/copy
export LSAN_OPTIONS="suppressions=$here/lsan_suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

fail() {
  echo "FAIL: $*"
  for f in "$work/out" "$work/err"; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 60 "$f"; }
  done
  exit 1
}

HV_E2E_COPY=$copy "$here/run_e2e.sh" "$dist" 60 ./halvane "$here/games/docs_export" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
for text in "All docs have been exported to docs/docs.txt." "All docs have been exported to docs/docs.html." \
            "search found frame_index: true"; do
  grep -qF "$text" "$work/out" || fail "missing: $text"
done
for f in docs.txt docs.html parse_log.txt search_results.txt; do
  [ -s "$copy/docs/$f" ] || fail "docs/$f was not written"
done
grep -qF "* DOCS: ~Numeric#frame_index~" "$copy/docs/docs.txt" || fail "docs.txt lacks an entry"
verdict=$(/usr/bin/python3 "$here/../devtools/check_docs_html.py" "$copy/docs/docs.html" 2>&1)
case $verdict in
  OK*) ;;
  *) fail "docs.html: $verdict" ;;
esac
echo "PASS ($verdict)"
