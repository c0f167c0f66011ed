#!/usr/bin/env bash
# The developer tools in the real program.
#   export: the documentation files land below the install folder, and a
#     browser's parser (html5lib) reads the page without errors, scripts or
#     dangling table-of-contents links.
#   export_from_eval: `export_docs!` at the top level of an --eval file
#     writes them too.
#   itch_wizard: the Itch wizard rewrites the game's metadata in place and
#     reports the missing packaging tool as a failure.
#   ios_wizard: without Xcode the iOS wizard stops at its first check, shows
#     the instructions in the console and builds nothing.
#   docs_cases.sh CASE DIST_DIR
# Prints PASS, or FAIL with the program's output, and exits 0 or 1.
set -uo pipefail
case_name=$1; dist=$2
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

case $case_name in
  export)
    HV_E2E_COPY=$copy "$here/run_e2e.sh" "$dist" 480 ./halvane "$here/games/docs_export" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status"
    for text in "All docs have been exported to docs/docs.txt." "All docs have been exported to docs/docs.html." \
                "search found frame_index: true" "search found render targets: true"; do
      grep -qF "$text" "$work/out" || fail "missing: $text"
    done
    for f in docs.txt docs.html parse_log.txt search_results.txt; do
      [ -s "$copy/docs/$f" ] || fail "docs/$f was not written"
    done
    for heading in "* DOCS: ~Numeric#frame_index~" "* How To Draw Into A Render Target" "* In Which Order Layers Are Drawn" \
                   "* How To Read XML And JSON (~parse_xml~, ~parse_json~)" "* How To Test A Game With The Test Runner" \
                   "* How To Record And Replay Input" "* How To Answer HTTP Requests (~args.inputs.http_requests~)" \
                   "* Where The Engine Writes Files" "* Keyboard Key Names"; do
      grep -qF "$heading" "$copy/docs/docs.txt" || fail "docs.txt lacks: $heading"
    done
    grep -qF "How To Draw Into A Render Target</h1>" "$copy/docs/docs.html" || fail "docs.html lacks the render targets"
    verdict=$(/usr/bin/python3 "$here/../devtools/check_docs_html.py" "$copy/docs/docs.html" 2>&1)
    case $verdict in
      OK*) ;;
      *) fail "docs.html: $verdict" ;;
    esac
    echo "PASS ($verdict)"
    ;;
  export_from_eval)
    # The call as the README names it, at the top level of an --eval file.
    HV_E2E_COPY=$copy "$here/run_e2e.sh" "$dist" 480 ./halvane "$here/games/docs_export" \
      --eval app/export_at_top_level.rb --no-tick >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status"
    grep -qF "All docs have been exported to docs/docs.txt." "$work/out" || fail "the export did not run"
    grep -qiF "undefined method" "$work/out" && fail "the call is unknown at the top level"
    [ -s "$copy/docs/docs.txt" ] || fail "docs/docs.txt was not written"
    echo PASS
    ;;
  itch_wizard)
    cp -R "$here/games/itch_wizard" "$work/game"
    HV_E2E_COPY=$copy "$here/run_e2e.sh" "$dist" 480 ./halvane "$work/game" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status"
    for text in "Exiting wizard. :packaging_failed" "halvane-publish did not finish (exit status 127)" \
                "deploy result: :packaging_failed"; do
      grep -qF "$text" "$work/out" || fail "missing: $text"
    done
    expected=$(printf '%s\n' "# Metadata of the Itch wizard's end-to-end case." "devid=e2e-dev" "devtitle=E2E Studio" \
      "gameid=itch_wizard" "compile_ruby=false" 'gametitle=Itch "Wizard" $(touch P1)' "version=2.0" "icon=metadata/icon.png")
    [ "$(cat "$work/game/metadata/game_metadata.txt")" = "$expected" ] || fail "metadata: $(cat "$work/game/metadata/game_metadata.txt")"
    [ ! -e "$copy/P1" ] && [ ! -e "$work/game/P1" ] || fail "a value ran as a command"
    echo PASS
    ;;
  ios_wizard)
    cp -R "$here/games/ios_wizard" "$work/game"
    HV_E2E_COPY=$copy "$here/run_e2e.sh" "$dist" 480 ./halvane "$work/game" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status"
    for text in "console first line: * You need Xcode to use \$wizards.ios.start." \
                "prompt: \$wizards.ios.start env: :dev"; do
      grep -qF "$text" "$work/out" || fail "missing: $text"
    done
    [ ! -e "$copy/tmp/ios" ] || fail "something was built"
    [ ! -e "$copy/P1" ] && [ ! -e "$copy/P2" ] && [ ! -e "$work/game/P1" ] || fail "a value ran as a command"
    echo PASS
    ;;
  *) fail "unknown case $case_name" ;;
esac
