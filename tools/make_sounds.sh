#!/bin/bash
# Makes the sounds the program ships in data/symbols/sounds, 11.025 kHz mono
# 16-bit PCM WAV:
# - the status sounds: a short chime and the spoken words, one file per status
#   and language ("_uk" English, "_es" Spanish);
# - in "es", the Spanish words of the route prompts, one file per maneuver,
#   roundabout exit and piece of a spoken distance ("after" "800" "meters"),
#   each trimmed of silence with a short pause after it, so that a prompt
#   played file after file sounds like one sentence.
# The voice is espeak-ng's, the chime and the mixing sox's (in its repeatable
# mode, so a run gives the same bytes); neither is needed to build or run the
# program, only to make these files again (apt-get install espeak-ng sox).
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

# The words, in $work/voice16.wav at the files' format: voice VOICE TEXT
voice() {
  espeak-ng -v "$1" -s 175 -w "$work/voice.wav" "$2"
  sox -R -D "$work/voice.wav" -b 16 -c 1 "$work/voice16.wav" vol 0.9 rate 11025
}
trim='silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse'

# speak NAME LANG VOICE CHIME TEXT
speak() {
  voice "$3" "$5"
  sox -R -D "$work/$4.wav" "$work/voice16.wav" -t wavpcm "$out/$1_$2.wav" norm -1 $trim
}

# prompt NAME TEXT: the Spanish words of a route prompt into es/NAME.wav
prompt() {
  voice es "$2"
  sox -R -D "$work/voice16.wav" -t wavpcm "$out/es/$1.wav" norm -1 $trim pad 0 0.12
}

# Vowels with an acute accent, as UTF-8
a=$'\xc3\xa1'
e=$'\xc3\xa9'
o=$'\xc3\xb3'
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

mkdir -p "$out/es"
prompt Straight "siga recto"
prompt BearRight "gire ligeramente a la derecha"
prompt TurnRight "gire a la derecha"
prompt LnRight "tome el carril derecho"
prompt BearLeft "gire ligeramente a la izquierda"
prompt TurnLeft "gire a la izquierda"
prompt LnLeft "tome el carril izquierdo"
prompt Arrive "ha llegado a su destino"
prompt then "y luego"
prompt enter_hw "incorp${o}rese a la autopista"
prompt MwExitRight "salga de la autopista por la derecha"
prompt MwExitLeft "salga de la autopista por la izquierda"
prompt Onroad "est${a} en la carretera"
prompt Offroad "ha salido de la carretera"
prompt tome_salida_derecha "tome la salida de la derecha"
prompt tome_salida_izquierda "tome la salida de la izquierda"
for side in derecha izquierda; do
  prompt tome_primera_$side "tome la primera a la $side"
  prompt tome_segunda_$side "tome la segunda a la $side"
  prompt tome_tercera_$side "tome la tercera a la $side"
done
# A roundabout: on its own ("Roundpoint<n>"), or as "RbCross" then "RbExit<n>".
prompt RbCross "en la rotonda"
n=1
for ordinal in primera segunda tercera cuarta quinta sexta "s${e}ptima" octava; do
  prompt Roundpoint$n "en la rotonda, tome la $ordinal salida"
  prompt RbExit$n "tome la $ordinal salida"
  n=$((n + 1))
done
# Distances: "after" then the hundreds (or 80, or 50) and "meters", or the kilometres.
prompt after "despu${e}s de"
n=1
for hundreds in cien doscientos trescientos cuatrocientos quinientos seiscientos setecientos ochocientos; do
  prompt ${n}00 "$hundreds"
  n=$((n + 1))
done
prompt 80 "ochenta"
prompt 50 "cincuenta"
prompt meters "metros"
prompt 1Km "un kil${o}metro"
prompt 3Km "tres kil${o}metros"
