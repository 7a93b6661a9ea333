#!/usr/bin/env bash
# The game's sound effects, synthesised with sox: `effects.sh NAME OUT.wav` writes one of them.
# Every effect ends normalised to a peak of -3 dBFS, so none clips and the game's volumes set the balance.
# `-R` keeps the noise sources repeatable: the same build gives the same bytes.
set -euo pipefail

name=$1
out=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

s() { sox -R -q "$@"; }
# Normalised, with a short fade at each end so that no clip starts or stops with a click.
finish() { s "$1" -r 44100 -b 16 -c 1 "$out" fade q 0.001 "$(soxi -D "$1")" 0.015 gain -n -3; }

# A plucked note of the given pitch and length, starting after `delay` seconds.
note() { # file pitch length delay [extra effects…]
  local f=$1 p=$2 l=$3 d=$4
  shift 4
  s -n -r 44100 -c 1 "$f" synth "$l" pluck "$p" fade q 0.002 "$l" "$(awk "BEGIN{print $l * 0.8}")" pad "$d" 0 "$@"
}

case $name in
  click1)  # the stage carousel moves on: a soft wooden tick
    s -n "$tmp/a.wav" synth 0.05 pluck A4 lowpass 2500 fade q 0.001 0.05 0.045
    finish "$tmp/a.wav" ;;
  click2)  # a settings switch: two quick ticks, the second higher
    note "$tmp/a.wav" E6 0.05 0 lowpass 4000
    note "$tmp/b.wav" A6 0.06 0.045 lowpass 4000
    s -m -v 0.5 "$tmp/a.wav" -v 0.4 "$tmp/b.wav" "$tmp/c.wav"
    finish "$tmp/c.wav" ;;
  click3)  # most buttons: a short, rounded blip falling in pitch
    s -n "$tmp/a.wav" synth 0.06 sine 1100-500 fade q 0.002 0.06 0.05 lowpass 3000
    finish "$tmp/a.wav" ;;
  confirm2)  # a word solved, a bonus collected: two rising chimes
    note "$tmp/a.wav" E5 0.5 0
    note "$tmp/b.wav" B5 0.6 0.11
    s -m -v 0.4 "$tmp/a.wav" -v 0.4 "$tmp/b.wav" "$tmp/c.wav" pad 0 0.3 reverb 30 50 60
    finish "$tmp/c.wav" ;;
  error5)  # an information popup: two soft low tones, the second lower
    s -n "$tmp/a.wav" synth 0.16 triangle 440 fade q 0.005 0.16 0.08 lowpass 1800
    s -n "$tmp/b.wav" synth 0.24 triangle 349.23 fade q 0.005 0.24 0.16 lowpass 1800 pad 0.14 0
    s -m -v 0.4 "$tmp/a.wav" -v 0.4 "$tmp/b.wav" "$tmp/c.wav" pad 0 0.15 reverb 20
    finish "$tmp/c.wav" ;;
  glass1)  # a letter bought: a bright glass ping that rings out
    s -n "$tmp/a.wav" synth 0.9 sine 2093 fade l 0.002 0.9 0.85
    s -n "$tmp/b.wav" synth 0.6 sine 5230 fade l 0.002 0.6 0.58
    s -m -v 0.5 "$tmp/a.wav" -v 0.18 "$tmp/b.wav" "$tmp/c.wav" pad 0 0.3 reverb 40 50 70
    finish "$tmp/c.wav" ;;
  glass2)  # a cell or a key pressed: a tiny glassy tick
    s -n "$tmp/a.wav" synth 0.09 sine 2637 fade l 0.001 0.09 0.085
    s -n "$tmp/b.wav" synth 0.05 sine 6272 fade l 0.001 0.05 0.048
    s -m -v 0.6 "$tmp/a.wav" -v 0.2 "$tmp/b.wav" "$tmp/c.wav"
    finish "$tmp/c.wav" ;;
  max6)  # the language popup opens: a gentle upward sweep
    s -n "$tmp/a.wav" synth 0.22 sine 420-980 fade h 0.03 0.22 0.12 gain -6 pad 0 0.12 reverb 25
    finish "$tmp/a.wav" ;;
  min6)  # …and closes: the same sweep downward
    s -n "$tmp/a.wav" synth 0.22 sine 980-420 fade h 0.03 0.22 0.12 gain -6 pad 0 0.12 reverb 25
    finish "$tmp/a.wav" ;;
  max8)  # an overlay or a popup opens: a soft airy whoosh with a rising tone under it
    s -n "$tmp/a.wav" synth 0.3 pinknoise fade h 0.12 0.3 0.16 highpass 900 lowpass 5000
    s -n "$tmp/b.wav" synth 0.3 sine 330-660 fade h 0.05 0.3 0.15
    s -m -v 0.3 "$tmp/a.wav" -v 0.5 "$tmp/b.wav" "$tmp/c.wav" pad 0 0.12 reverb 20
    finish "$tmp/c.wav" ;;
  min8)  # …and closes: the whoosh played backwards
    s -n "$tmp/a.wav" synth 0.3 pinknoise fade h 0.12 0.3 0.16 highpass 900 lowpass 5000
    s -n "$tmp/b.wav" synth 0.3 sine 330-660 fade h 0.05 0.3 0.15
    s -m -v 0.3 "$tmp/a.wav" -v 0.5 "$tmp/b.wav" "$tmp/c.wav" reverse pad 0 0.12 reverb 20
    finish "$tmp/c.wav" ;;
  rollover2)  # a level item pressed: a rounded bubble
    s -n "$tmp/a.wav" synth 0.11 sine 520-1040 fade q 0.004 0.11 0.07
    finish "$tmp/a.wav" ;;
  win0)  # the win: a rising major arpeggio
    note "$tmp/a.wav" C5 0.7 0
    note "$tmp/b.wav" E5 0.7 0.12
    note "$tmp/c.wav" G5 0.7 0.24
    note "$tmp/d.wav" C6 0.9 0.36
    s -m -v 0.25 "$tmp/a.wav" -v 0.25 "$tmp/b.wav" -v 0.25 "$tmp/c.wav" -v 0.25 "$tmp/d.wav" "$tmp/e.wav" pad 0 0.4 reverb 40
    finish "$tmp/e.wav" ;;
  win1)  # stars falling: a quick sparkle of high notes
    parts=()
    i=0
    for p in G6 E6 C7 A6 E7 C7 G7; do
      note "$tmp/n$i.wav" "$p" 0.25 "$(awk "BEGIN{print $i * 0.06}")"
      parts+=(-v 0.3 "$tmp/n$i.wav")
      i=$((i + 1))
    done
    s -m "${parts[@]}" "$tmp/x.wav" gain -4 pad 0 0.5 reverb 50 50 80
    finish "$tmp/x.wav" ;;
  win2)  # the rating shown: a warm full chord that rings out
    note "$tmp/a.wav" C4 1.6 0
    note "$tmp/b.wav" G4 1.6 0.03
    note "$tmp/c.wav" E5 1.6 0.06
    note "$tmp/d.wav" G5 1.6 0.09
    note "$tmp/e.wav" C6 1.6 0.12
    s -m -v 0.2 "$tmp/a.wav" -v 0.2 "$tmp/b.wav" -v 0.2 "$tmp/c.wav" -v 0.2 "$tmp/d.wav" -v 0.2 "$tmp/e.wav" \
      "$tmp/f.wav" pad 0 0.6 reverb 50 50 90
    finish "$tmp/f.wav" ;;
  wrong1)  # a wrong letter typed: a short, dull knock falling in pitch, soft enough to hear often
    s -n "$tmp/a.wav" synth 0.13 triangle 260-170 fade q 0.003 0.13 0.09 lowpass 900
    s -n "$tmp/b.wav" synth 0.04 brownnoise fade q 0.001 0.04 0.035 lowpass 700
    s -m -v 0.7 "$tmp/a.wav" -v 0.25 "$tmp/b.wav" "$tmp/c.wav" highpass 60
    finish "$tmp/c.wav" ;;
  *)
    echo "effects.sh: no effect named $name" >&2
    exit 1 ;;
esac
