#!/bin/bash
# Makes the status sounds the program ships in data/symbols/sounds: a short
# chime and the spoken words, one file per status and language ("_uk" English,
# "_es" Spanish), 11.025 kHz mono 16-bit PCM WAV. The voice is espeak-ng's, the
# chime and the mixing sox's (in its repeatable mode, so a run gives the same
# bytes); neither is needed to build or run the program, only to make these
# files again (apt-get install espeak-ng sox).
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/data/symbols/sounds"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# Rising notes for good news, falling for bad, one low note for an error.
chime() {
  local name=$1; shift
  local parts=() i=0
  for f in "$@"; do
    sox -R -n -r 11025 -b 16 -c 1 "$work/n$i.wav" synth 0.09 sine "$f" fade q 0.005 0.09 0.03 vol 0.5
    parts+=("$work/n$i.wav"); i=$((i + 1))
  done
  sox -R "${parts[@]}" "$work/$name.wav"
}
chime good 660 880
chime bad 880 660
chime err 330 330

# speak NAME LANG VOICE CHIME TEXT
speak() {
  espeak-ng -v "$3" -s 175 -w "$work/voice.wav" "$5"
  sox -R -D "$work/voice.wav" -b 16 -c 1 "$work/voice16.wav" vol 0.9 rate 11025
  sox -R -D "$work/$4.wav" "$work/voice16.wav" -t wavpcm "$out/$1_$2.wav" norm -1 silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse
}

o=$'\xc3\xb3'  # o with an acute accent, as UTF-8
speak conngps uk en good "GPS connected"
speak conngps es es good "GPS conectado"
speak posokgps uk en good "Position found"
speak posokgps es es good "Posici${o}n encontrada"
speak discgps uk en bad "GPS disconnected"
speak discgps es es bad "GPS desconectado"
speak noposgps uk en bad "Position lost"
speak noposgps es es bad "Posici${o}n perdida"
speak errorgps uk en err "GPS error"
speak errorgps es es err "Error del GPS"
