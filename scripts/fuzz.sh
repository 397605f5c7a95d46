#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, clang with libFuzzer, ASan and UBSan, in
# build/fuzz) and runs each one, seeded from the test fixtures and the shared
# test data. ./test.sh runs them briefly; a longer run is one command:
#   scripts/fuzz.sh            5 s per target (about a minute in all)
#   scripts/fuzz.sh 600        10 minutes per target
#   scripts/fuzz.sh 60 ini_file   one target
# A crash stops the run; its input is kept as build/fuzz/crash-<target>-*.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
only=${2:-}
export CCACHE_BASEDIR=$PWD
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTARVOLIN_TESTS=OFF -DTARVOLIN_SANITIZE=fuzzer -DTARVOLIN_FUZZ=ON > /dev/null
cmake --build build/fuzz
out=build/fuzz
testdata=../shared/testdata
seeds=$out/seeds
rm -rf "$seeds"
mkdir -p "$seeds"

# seed <target> <file>...: copies the files that exist into the target's seeds.
seed() {
  local target=$1
  shift
  mkdir -p "$seeds/$target"
  local f
  for f in "$@"; do
    [ -f "$f" ] && cp "$f" "$seeds/$target/${f##*/}"
  done
  return 0
}
# text <target> <text>...: one seed file per text.
text() {
  local target=$1 i=0
  shift
  mkdir -p "$seeds/$target"
  for t in "$@"; do
    printf '%s' "$t" > "$seeds/$target/text$i"
    i=$((i + 1))
  done
}

python3 tests/data/qjx_fixtures.py binary "$seeds/golden.bin"
python3 tests/data/qjx_fixtures.py zmap "$seeds/good.zmap" end
seed data_file "$seeds/golden.bin" $testdata/igc_lib/napret.igc $testdata/xcsoar/waypoints_ozi.wpt \
  tests/data/proyecciones/mapas.txt
seed package "$seeds/good.zmap"
seed language_file tests/data/idioma/two_languages.def
# A cache as the program writes it, from a run with a private home.
mkdir -p "$seeds/home"
TARVOLIN_HOME=$PWD/$seeds/home TARVOLIN_CONFIG_DIR=$PWD/$seeds/home HOME=$PWD/$seeds/home \
  $out/tarvolin > /dev/null 2>&1 || true
seed language_cache "$seeds/home/IDIOMA.FST"
seed datum_file $out/data/datumsb.dat
text projection_file $'NAME=Test grid\nVERSION=1\nPROJECTION=TM\nLAT_ORIGIN=0\nLON_ORIGIN=3\nSCALE_FACTOR=0.9996\nFE=500000\nFN=0\nPREFERED_DATUM=WGS 84\n'
# Track files: the first byte chooses the reader (0 own format, 1 PLT, 2 GPX).
mkdir -p "$seeds/track_files"
{ printf '\001'; cat tests/data/tracks/gpsbabel_two_segments.plt; } > "$seeds/track_files/plt"
{ printf '\002'; cat tests/data/tracks/two_segments.gpx; } > "$seeds/track_files/gpx"
text ini_file $'[A]\r\nx=1\r\n;c\r\n[B]\r\ny=2\r\n'
seed settings_store "$seeds/home/settings.txt"
text time_texts "12:05:07" "-1:30:15.5" "13/12/05 12:00:00" "2005-12-25 13:45:07" "25-DEC-05 01:02:03" "1.2.50"
text coordinate_texts $'41\xBA30\'45 N' "41 30 45 N" "2.1E" "4130750N00210500E" "41.30.45N,2.6.0E"

status=0
for bin in "$out"/fuzz/fuzz_*; do
  target=${bin##*/fuzz_}
  [ -z "$only" ] || [ "$only" = "$target" ] || continue
  mkdir -p "$seeds/$target" "$out/corpus/$target"
  echo "== $target ($seconds s)"
  if ! "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=0 \
      -artifact_prefix="$out/crash-$target-" "$out/corpus/$target" "$seeds/$target" > "$out/$target.log" 2>&1; then
    tail -40 "$out/$target.log"
    status=1
  else
    grep -E "^(#[0-9]+\s+DONE|Done)" "$out/$target.log" | tail -1 || true
  fi
done
exit $status
