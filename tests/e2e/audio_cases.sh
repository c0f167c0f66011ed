#!/usr/bin/env bash
# End-to-end cases of audio: the real program plays a fixture game under
# Xvfb with SDL's disk audio driver, which writes the final mix to a file;
# audio_probe measures it and compares it with the render stream's audio
# records. The songs case reads only what its game logged.
#   audio_cases.sh CASE DIST_DIR PROBE
# Prints PASS, or FAIL with the program's output, and exits 0 or 1.
set -uo pipefail
case_name=$1; dist=$2; probe=$3
here=$(cd "$(dirname "$0")" && pwd)
games=$here/games
work=$(mktemp -d /tmp/hvaudio.XXXXXX)
trap 'rm -rf "$work"' EXIT
copy=$work/copy
export LSAN_OPTIONS="suppressions=$here/lsan_suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

fail() {
  echo "FAIL: $*"
  for f in "$work/out" "$work/err" "$work/probe"; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 60 "$f"; }
  done
  exit 1
}

expect_out() { grep -qF -- "$1" "$work/out" || fail "the program did not log: $1"; }

# near VALUE EXPECTED TOLERANCE: whether |VALUE - EXPECTED| <= TOLERANCE.
near() { awk -v v="$1" -v e="$2" -v t="$3" 'BEGIN { d = v - e; if (d < 0) d = -d; exit !(d <= t) }'; }

# The stretches in which FREQ sounds, one per line: START LENGTH in the mix,
# then CLOCK_START CLOCK_LENGTH by the host's clock.
tones() { awk -v f="$1" '$1 == "tone" && $2 == f { print $3, $4, $5, $6 }' "$work/probe"; }

# The soundings of FREQ as the game asked for them, one per line like tones:
# stretches apart by a gap in which the pause from PAUSE to RESUME (the
# records' clock) does not lie are one sounding, the gap being a stream that starved on
# a busy machine and resumed. Each such gap is noted in $work/starved ("GAP
# seconds at START of the mix"). Without clock stamps (-1) no gap is judged.
soundings() {
  tones "$1" | awk -v pause="$2" -v resume="$3" -v notes="$work/starved" '
    function flush() { if (n) print start, len, cstart, clen }
    {
      if (n && clen >= 0 && $3 >= 0) {
        gap_from = cstart + clen; gap_to = $3; middle = (pause + resume) / 2
        if (!(gap_from <= middle && middle <= gap_to)) {
          printf "%.3f seconds at %.3f of the mix\n", $1 - (start + len), start + len >> notes
          len = $1 + $2 - start; clen = $3 + $4 - cstart
          next
        }
      }
      flush(); n = 1; start = $1; len = $2; cstart = $3; clen = $4
    }
    END { flush() }'
}
starvations() { grep -c "suffered buffer queue starvation" "$work/out"; }

case $case_name in
  disk_mix)
    # The game quits by itself; the limit only stops a hung run.
    limit=480
    HV_E2E_COPY=$copy HV_E2E_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/mix.raw \
      "$here/run_e2e.sh" "$dist" "$limit" ./halvane --set renderstream.filename capture.hvr "$games/audio_mix" \
      >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status"
    expect_out "tone length 0.5 cptr FFI::CPtr"
    expect_out "legacy keys TARVIK_LEGACY_AUDIO_API_MUSIC TARVIK_LEGACY_AUDIO_API_SOUND_1"
    "$probe" mix "$work/mix.raw" "$copy/capture.hvr" 440 660 880 1100 >"$work/probe" || fail "no mix written"
    grep -qx "nonfinite 0" "$work/probe" || fail "non-finite samples in the mix"

    # Each sound against when the game made its change: a file plays its own
    # length of the mix exactly; what the steps time (starts, pauses, stops)
    # is held to the host's clock on both sides, the game's logged times and
    # the stamps of the audio records that mixed it, so neither late steps on
    # a busy machine nor the disk driver's pacing moves it.
    at() { sed -n "s/.*\] at $1 \([0-9.]*\)$/\1/p" "$work/out" | head -n 1; }
    minus() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a - b }'; }
    step() { sed -n "s/.*\] step $1 \([0-9.]*\)$/\1/p" "$work/out" | head -n 1; }
    # The seconds between the changes the game made in ticks FROM and TO, as
    # LOW HIGH: each took effect in its step, after that step's clock was read
    # and before the next one's, so a step that came late or ran long on a
    # busy machine widens the span instead of moving the mix against it.
    span() {
      local a=$(step "$1") a1=$(step $(($1 + 1))) b=$(step "$2") b1=$(step $(($2 + 1)))
      [ -n "$a" ] && [ -n "$a1" ] && [ -n "$b" ] && [ -n "$b1" ] || fail "the game did not log steps $1 and $2"
      echo "$(minus "$b" "$a1") $(minus "$b1" "$a")"
    }
    # within VALUE FROM TO TOLERANCE: whether VALUE lies in the span from tick
    # FROM to tick TO, give or take TOLERANCE (the mix's blocks and windows).
    within() {
      local low high
      read -r low high < <(span "$2" "$3")
      awk -v v="$1" -v l="$low" -v h="$high" -v t="$4" 'BEGIN { exit !(v >= l - t && v <= h + t) }'
    }
    for event in tone tone_gone gen pause resume delete legacy stop; do
      [ -n "$(at $event)" ] || fail "the game did not log its $event event"
    done
    # Under ThreadSanitizer the program runs many times slower than real time
    # and its audio thread stalls for seconds: only what does not depend on
    # timing is checked there (the races are what that build looks for).
    if ldd "$dist/halvane" 2>/dev/null | grep -q libtsan; then
      "$probe" records "$copy/capture.hvr" "$work/mix.raw" >>"$work/probe" || fail "no render stream"
      read -r _ records _ matched _ _ _ _ < <(grep '^audio_records' "$work/probe")
      [ "$matched" -eq "$records" ] || fail "$matched of $records audio records match the mix"
      [ "$(tones 440 | wc -l)" -eq 1 ] || fail "the 440 Hz tone should sound once"
      echo "PASS (timing not checked in a ThreadSanitizer build)"
      exit 0
    fi
    [ "$(tones 440 | wc -l)" -eq 1 ] || fail "the 440 Hz tone should sound once"
    read -r _ len440 t0 _ < <(tones 440)
    near "$len440" 0.5 0.06 || fail "the 440 Hz tone lasted $len440 s of the mix, not 0.5 s"
    # The finished tone's entry goes in the first step that finds it stopped:
    # not before the tone played, and no later than a step after the mix
    # finished it (by the records' clock, however slow the mixing ran).
    gone=$(awk '/\] step / { n = $(NF - 1) } /\] at tone_gone / { print n; exit }' "$work/out")
    [ -n "$gone" ] || fail "the game did not log the tick its tone's entry went"
    read -r _ _ _ clock440 < <(tones 440)
    awk -v g="$(minus "$(step "$gone")" "$(step 30)")" 'BEGIN { exit !(g >= 0.4) }' ||
      fail "the tone's entry went $(minus "$(step "$gone")" "$(step 30)") s after it started"
    awk -v g="$(minus "$(step $((gone - 2)))" "$(step 31)")" -v c="$clock440" 'BEGIN { exit !(g <= c + 0.15) }' ||
      fail "the tone's entry went in tick $gone, though the mix had the tone done in $clock440 s"
    # The game's clock and the records' stamps count from different starts:
    # the tone's first block against its event lines them up.
    on_records() { awk -v a="$1" -v t="$t0" -v e="$(at tone)" 'BEGIN { printf "%.3f", a + t - e }'; }
    mapfile -t gen < <(soundings 660 "$(on_records "$(at pause)")" "$(on_records "$(at resume)")")
    [ "${#gen[@]}" -eq 2 ] || fail "the generator should sound twice (paused between), not ${#gen[@]} times"
    if [ -s "$work/starved" ]; then
      [ "$(starvations)" -gt 0 ] || fail "the generator fell silent without a pause or a starvation: $(cat "$work/starved")"
      note="; the generator starved for $(paste -sd, "$work/starved")"
    fi
    read -r _ _ g1 glen1 <<<"${gen[0]}"
    read -r _ _ g2 glen2 <<<"${gen[1]}"
    within "$(minus "$g1" "$t0")" 30 90 0.1 || fail "the generator started at $g1 (tone at $t0; steps $(span 30 90))"
    within "$glen1" 90 120 0.1 || fail "the generator played $glen1 s before its pause (steps $(span 90 120))"
    within "$(minus "$g2" "$g1")" 90 150 0.1 || fail "the generator resumed at $g2 (steps $(span 90 150))"
    within "$glen2" 150 180 0.1 || fail "the generator played $glen2 s after it resumed (steps $(span 150 180))"
    [ "$(tones 880 | wc -l)" -eq 1 ] || fail "the legacy one-shot should sound once"
    read -r m880 len880 s880 _ < <(tones 880)
    within "$(minus "$s880" "$t0")" 30 210 0.1 || fail "the one-shot started at $s880 (steps $(span 30 210))"
    near "$len880" 0.5 0.06 || fail "the one-shot lasted $len880 s of the mix"
    [ "$(tones 1100 | wc -l)" -eq 1 ] || fail "the music should sound in one stretch"
    read -r m1100 _ _ len1100 < <(tones 1100)
    near "$m1100" "$m880" 0.04 || fail "queued in one tick, the music ($m1100) and the one-shot ($m880) start apart"
    within "$len1100" 210 270 0.1 || fail "the looping music played $len1100 s until stop_music (steps $(span 210 270))"
    # A second of the game's steps passes between the stop and the quit; the
    # records' clock says how long the mix stayed silent, however slowly it was
    # rendered.
    quiet=$(awk '$1 == "quiet_tail_clock" { print $2 }' "$work/probe")
    awk -v q="$quiet" 'BEGIN { exit !(q >= 0.7) }' || fail "only $quiet s of silence after everything was stopped"

    "$probe" records "$copy/capture.hvr" "$work/mix.raw" >>"$work/probe" || fail "no render stream"
    read -r _ records _ matched _ bytes _ offset < <(grep '^audio_records' "$work/probe")
    [ "$records" -gt 200 ] || fail "only $records audio records"
    [ "$matched" -eq "$records" ] || fail "$matched of $records audio records match the mix"
    [ "$offset" -le 5 ] || fail "the records begin $offset blocks into the mix"
    [ $((bytes % 8192)) -eq 0 ] || fail "the records hold part blocks ($bytes bytes)"
    ;;
  first_sound)
    # Nothing records the mix, so the output waits for the game's first
    # sound (tick 30) instead of opening at start-up, and opens on a thread
    # of its own while that sound waits: the mix begins with that sound, and
    # every sound still plays in full.
    limit=480
    HV_E2E_COPY=$copy HV_E2E_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$work/mix.raw \
      "$here/run_e2e.sh" "$dist" "$limit" ./halvane "$games/audio_mix" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status"
    expect_out "tone length 0.5 cptr FFI::CPtr"
    expect_out "legacy keys TARVIK_LEGACY_AUDIO_API_MUSIC TARVIK_LEGACY_AUDIO_API_SOUND_1"
    : >"$work/no_stream"
    "$probe" mix "$work/mix.raw" "$work/no_stream" 440 660 880 1100 >"$work/probe" || fail "no mix written"
    grep -qx "nonfinite 0" "$work/probe" || fail "non-finite samples in the mix"
    [ "$(tones 440 | wc -l)" -eq 1 ] || fail "the 440 Hz tone should sound once"
    read -r start440 len440 _ < <(tones 440)
    # Opened at start-up, the mix would hold half a second of silence first.
    near "$start440" 0 0.15 || fail "the mix begins $start440 s before the first sound"
    near "$len440" 0.5 0.06 || fail "the 440 Hz tone lasted $len440 s of the mix, not 0.5 s"
    # No clock stamps here to tell the pause from a starved moment: each
    # starvation the program reported may add a stretch, none may take one.
    stretches=$(tones 660 | wc -l)
    starved=$(starvations)
    if [ "$stretches" -ne 2 ]; then
      [ "$stretches" -gt 2 ] && [ "$stretches" -le $((2 + starved)) ] ||
        fail "the generator should sound twice (paused between), not $stretches times ($starved starvations)"
      note="; the generator sounded in $stretches stretches, having starved"
    fi
    [ "$(tones 880 | wc -l)" -eq 1 ] || fail "the legacy one-shot should sound once"
    [ "$(tones 1100 | wc -l)" -eq 1 ] || fail "the music should sound in one stretch"
    ;;
  songs)
    # Two songs of 16 KiB or more decode on threads of their own, yet the
    # tick after their play reads their lengths; a file no decoder reads is
    # gone by then, its reason logged.
    game=$work/game
    cp -r "$games/audio_songs" "$game"
    mkdir -p "$game/sounds"
    cp "$here/../audio/fixtures/tone_1s_stereo.mp3" "$game/sounds/song.mp3"
    cp "$here/../audio/fixtures/tone_1s_stereo.ogg" "$game/sounds/song.ogg"
    { printf 'fLaC\0\0\0\042'; head -c 20480 /dev/zero; } >"$game/sounds/flac.ogg"
    HV_E2E_COPY=$copy "$here/run_e2e.sh" "$dist" 480 ./halvane "$game" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 0 ] || fail "exit status $status"
    expect_out "song lengths 1.000 1.000 keys mp3 ogg"
    expect_out "Unsupported or corrupted audio file. (sounds/flac.ogg: no decoder reads it)"
    ;;
  *)
    echo "FAIL: unknown case $case_name"
    exit 1
    ;;
esac
echo "PASS${note:-}"
