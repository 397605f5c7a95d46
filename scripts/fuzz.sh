#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/: libFuzzer, ASan and UBSan, in the sanitizer build
# of the tests, build/test) and runs each one, seeded from the test fixtures and
# tests/testdata. ./test.sh runs them briefly; a longer run is one command:
#   scripts/fuzz.sh            5 s per target (./test.sh gives each 3 s)
#   scripts/fuzz.sh 600        10 minutes per target
#   scripts/fuzz.sh 60 ini_file   one target
# --built first skips the build (./test.sh has just made it).
# The targets run side by side, as many as there are cores (FUZZ_JOBS sets it).
# A crash fails the run; its input is kept as build/test/fuzz/crash-<target>-*.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/test_build.sh
build=1
if [ "${1:-}" = --built ]; then
  build=0
  shift
fi
seconds=${1:-5}
only=${2:-}
if [ $build = 1 ]; then
  configure_test_build
  cmake --build "$test_build_dir" --target fuzz tarvolin
fi
bin_dir=$test_build_dir
out=$test_build_dir/fuzz
testdata=tests/testdata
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
  $bin_dir/tarvolin > /dev/null 2>&1 || true
seed language_cache "$seeds/home/IDIOMA.FST"
seed datum_file $bin_dir/data/datumsb.dat
seed command_file $bin_dir/data/*.qvp
text projection_file $'NAME=Test grid\nVERSION=1\nPROJECTION=TM\nLAT_ORIGIN=0\nLON_ORIGIN=3\nSCALE_FACTOR=0.9996\nFE=500000\nFN=0\nPREFERED_DATUM=WGS 84\n'
# Track files: the first byte chooses the reader (0 own format, 1 PLT, 2 GPX).
mkdir -p "$seeds/track_files"
{ printf '\001'; cat tests/data/tracks/gpsbabel_two_segments.plt; } > "$seeds/track_files/plt"
{ printf '\002'; cat tests/data/tracks/two_segments.gpx; } > "$seeds/track_files/gpx"
for f in $testdata/gpsbabel/track/*.plt; do
  if [ -f "$f" ]; then { printf '\001'; cat "$f"; } > "$seeds/track_files/${f##*/}"; fi
done
for f in $testdata/gpsbabel/track/*.gpx $testdata/gpsbabel/gpxpassthrough11.gpx; do
  if [ -f "$f" ]; then { printf '\002'; cat "$f"; } > "$seeds/track_files/${f##*/}"; fi
done
printf '\000G  WGS 84\r\nU  1\r\nN  Anna Puig\r\nC  153 102 51 3 12.500000\r\nL  -02:00:00\r\nV  -4.5 3.2 7 2850 41 560 123456.7 99.5 1\r\nM  first line\r\nT  N42.5 E1.5 12-Mar-05 10:10:00 s 100.0\r\na photo.jpg,1,3,0,PK 1\r\nt  255|leg two|2|0|0.0\r\nT  N42.6 E1.505 12-Mar-05 10:10:50 N 120.0\r\n' \
  > "$seeds/track_files/own.trk"
text ini_file $'[A]\r\nx=1\r\n;c\r\n[B]\r\ny=2\r\n'
text workspace_profile $'VOID\r\n1\r\nt;1.plt\r\n0\r\n8\r\n430000\r\n4700000\r\n31T\r\n440000\r\n4710000\r\n31T\r\n1\r\nr.rte\r\n2\r\nm.map\r\nhttp://h/x\r\nVOID\r\nVOID\r\n1\r\nw.wpt\r\nVOID\r\n1\r\nx\r\nVOID\r\n' $'old.map\r\n1\r\nt.plt\r\n0\r\n'
seed settings_store "$seeds/home/settings.txt"
text time_texts "12:05:07" "-1:30:15.5" "13/12/05 12:00:00" "2005-12-25 13:45:07" "25-DEC-05 01:02:03" "1.2.50"
text coordinate_texts $'41\xBA30\'45 N' "41 30 45 N" "2.1E" "4130750N00210500E" "41.30.45N,2.6.0E"

# Vector map records: the first byte picks the reader (the polyline record of
# that version, geographic; 0xF0 and up the binary layer block).
mkdir -p "$seeds/vector_records"
for v in 1 11 16 20 22 25; do
  python3 tests/data/vector/vector_fixtures.py polyline $v "$seeds/polyline$v"
  { printf "\\$(printf '%03o' $v)"; cat "$seeds/polyline$v"; } > "$seeds/vector_records/polyline$v"
done
python3 tests/data/vector/vector_fixtures.py layers 14 "$seeds/layers14"
{ printf '\360'; cat "$seeds/layers14"; } > "$seeds/vector_records/layers14"
# Zone and fast vector maps and tiles from their independent writers; a tile
# seed's first byte gives the map's tile version (low 4 bits) and storage mode.
mkdir -p "$seeds/zna" "$seeds/mpvf"
python3 tests/data/vector/zna_fixtures.py all "$seeds/zna"
python3 tests/data/vector/mpvf_fixtures.py all "$seeds/mpvf"
seed zone_map "$seeds"/zna/v*.zna
seed fast_map "$seeds"/mpvf/m*.mpvf
mkdir -p "$seeds/fast_tile"
for v in 1 2 4 5 6 7 8 9 10; do
  given=$v
  [ $v -le 8 ] && given=0
  { printf "\\$(printf '%03o' $given)"; cat "$seeds/mpvf/t$v.tile"; } > "$seeds/fast_tile/t$v"
done

# Attribute tables: two bytes of property-text length, the text, the table.
mkdir -p "$seeds/dbf_table"
for f in $testdata/shapelib/mexico/cities.dbf $testdata/shapelib/3dpoints.dbf $testdata/dbfread/*.dbf; do
  if [ -f "$f" ]; then { printf '\000\000'; cat "$f"; } > "$seeds/dbf_table/${f##*/}"; fi
done
prt=$'Roads\n*.name=NAME\n*.oneway=CAPITAL{Y=1,N=-1}\nSTATE_NAME.color.Sinaloa=FF0000\nCAPITAL.item.Y=Yes\nCAPITAL.item.N=No\nPOPULATION.visibleCond=CAPITAL==y\nNAME.SaveDateChanged=1\nPOPULATION.SaveAreaChanged=1\n'
if [ -f $testdata/shapelib/mexico/cities.dbf ]; then
  { printf "\\$(printf '%03o' ${#prt})\\000"; printf '%s' "$prt"; cat $testdata/shapelib/mexico/cities.dbf; } \
    > "$seeds/dbf_table/cities_prt"
fi

# MLP answers: the frames of the independent encoder, an acknowledgement, text.
python3 tests/data/mlp_frames.py --seeds "$seeds/mlp_frames" || true
printf '\001\000\001\012\013\017' > "$seeds/mlp_frames/ack"
text mlp_frames $'12,$GPRMC,1' '$AVRMC,x' 'done!'

images=tests/data/graphics/images
seed bmp_file $images/bmp_*.bmp $images/symbol_magenta.bmp
seed gif_file $images/gif_*.gif
seed icon_file $images/icon_*.ico
seed png_image tests/data/graphics/*.png tests/data/devices/*.png tests/data/elements/*.png
seed raster_plugin tests/data/graphics/*.png "$testdata/mapsoft2/ms2render/o37-122.jpg"
# The scan index: a real map JPEG, and strips of it wide enough for several
# stretches a row of blocks, in each sampling and in grey.
mkdir -p "$seeds/jpeg_scan_index"
cp "$testdata/mapsoft2/ms2render/o37-122.jpg" "$seeds/jpeg_scan_index/"
for s in 1x1 2x1 1x2 2x2 4x2 2x4; do
  convert "$testdata/mapsoft2/ms2render/o37-122.jpg" -resize '1600x40!' -quality 80 -sampling-factor $s \
    "$seeds/jpeg_scan_index/strip_$s.jpg" 2>/dev/null || true
done
convert "$testdata/mapsoft2/ms2render/o37-122.jpg" -resize '1200x32!' -colorspace Gray \
  "$seeds/jpeg_scan_index/strip_grey.jpg" 2>/dev/null || true
# Shapefiles: the main file's length (four bytes, little-endian), the main file, the index.
mkdir -p "$seeds/shapefile_plugin"
for f in $testdata/shapelib/mexico/cities.shp $testdata/shapelib/mexico/rivers.shp $testdata/shapelib/3dpoints.shp \
  $testdata/shapelib/CoHI_GCS12.shp; do
  if [ -f "$f" ]; then
    n=$(stat -c %s "$f")
    { printf "\\$(printf '%03o' $((n & 255)))\\$(printf '%03o' $((n >> 8 & 255)))\\$(printf '%03o' $((n >> 16 & 255)))\\000"
      cat "$f" "${f%.shp}.shx"; } > "$seeds/shapefile_plugin/${f##*/}"
  fi
done
seed image_file $images/bmp_24.bmp $images/bmp_8.bmp $images/bmp_os2_8.bmp $images/gif_256_transparent.gif \
  $images/gif_interlaced.gif
# Names in several scripts: UTF-8, numeric references, windows-1251, ISO-8859-1.
mkdir -p "$seeds/names"
python3 tests/data/elements/names_fixtures.py "$seeds/names" || true
seed xml_tree tests/data/elements/*.gpx $testdata/gpsbabel/kml-points.kml $testdata/gpsbabel/unknowntag.gpx \
  $testdata/gpsbabel/gpxpassthrough11.gpx "$seeds"/names/*
seed waypoints_gpx_kml tests/data/elements/*.gpx $testdata/gpsbabel/kml-points.kml $testdata/gpsbabel/basecamp.gpx \
  $testdata/gpsbabel/gpxpassthrough10.gpx $testdata/gpsbabel/empty.gpx $testdata/gpsbabel/bngtest.gpx
seed waypoint_file tests/data/elements/gpsbabel_wpt.wpt $testdata/gpsbabel/ozi.wpt $testdata/xcsoar/waypoints_ozi.wpt
text waypoint_file $'G  WGS 84\r\nU  1\r\nW  One A 41.0\xBAN 2.0\xBAE 27-MAR-62 00:00:00 10.0 first ; a comment\r\na photo.jpg,0\r\nw Waypoint,0,-1.0,16777215,255,1,7,,0.0\r\nW  Two A 42.0\xBAN 3.0\xBAE 27-MAR-62 00:00:00 20.0\r\n' \
  $'G  WGS 84\r\nU  0\r\nW  U 31T 430000 4484000 27-MAR-62 00:00:00 1.0\r\n'
mkdir -p "$seeds/kmz_file"
python3 tests/data/elements/make_kmz.py "$seeds/kmz_file/points.kmz" $testdata/gpsbabel/kml-points.kml doc.kml || true
python3 tests/data/elements/make_kmz.py "$seeds/kmz_file/other.kmz" tests/data/elements/gpsbabel_wpt.gpx x/points.kml || true
text attachment_lines $'A photo.jpg,0\na sound.wav,1,3,0,Sound\nLQXVATTACH photo.jpg\nLTARVOLINTRA video.avi,1,5,2,A video' \
  $'a /abs/path/doc.pdf,1,0,0,\nA ..\\up\\pic.bmp,0'
text field_lists "1:60,2,3:-1,24,717:120," "10000:30,5,-3,abc" $'LXQV FIELD:Trk:Pulse,Heart rate,3' $'LXQV FIELD:Wpt:Depth,Depth,1'
text track_point_lines $'T  A 40.5000000000\xBAN 2.2500000000\xBAE 12-MAR-05 10:11:12 s 1234.5 0.0 0.0 0.0 0 -1000.0 -1.0 -1 -1 -1.0\nt  255|Segment|2|0|0.0\nT  31T 430000.0 4484000.0 12-MAR-05 10:11:12 N 1234.5' \
  $'  40.500000,   2.250000,1, 1234.0,38423.4244444,12-Mar-05, 10:11:12\n  40.5,2.25,0,-777,38423.5,,' \
  $'3638FXA3941SIU4246TAS\nB1011124030000N00215000EA012340125000512345' $'I023638FXA3940SIU\nB1101454533709N00603360EA0147101495000005'
seed nmea_stream $testdata/gpsd/*.log $testdata/gpsbabel/waypoints.nmea $testdata/gpsbabel/track/nmea \
  $testdata/gpsbabel/track/nmeadate.nmea $testdata/opencpn/*.log
text nmea_stream $'$GPWPL,4807.038,N,01131.000,E,P00012 A 000850 093802 160305\r\n$GPRTE,2,1,C,07,ALFA  ,BRAVO,,ALFA,\r\n$PMGNWPL,4807.038,N,01131.000,E,1000,F,CASA,Mi casa,a\r\n$PMGNRTE,1,1,c,2,Ida,ALFA,a,BRAVO,a\r\n$PMGNTRK,4807.038,N,01131.000,E,00850,M,093802.50,A,,160305\r\n$PBRWPR,4807.038,N,01131.000,E,,CUMBRE,1234\r\n' \
  $'$GPGGAM,101112,3330.000,S,15115.000,E,1,5,0,812.0,M,0,M,0,0,36.0,90.0,EC-ABC*57\r\n$IIVWR,30.0,L,12.0,N,6.2,M,22.2,K\r\n$IIVWT,45.5,R,10.0,N,5.1,M,18.5,K\r\n$IIVHW,,T,,M,5.5,N,10.2,K\r\n$HEHDT,274.07,T\r\n$d,-15\r\n$D,12,101325,3,4,21.5,6,36,8,18,270,,72\r\n$VABD,1250,,1230,,2.5,,,,9,,18,,13,14\r\n'

seed aprs_packets $testdata/direwolf/telem-m0xer-3.txt
text aprs_packets $'OH7LZB-13>SX15S6,TCPIP*,qAC,FOURTH:\'I\',l \x1C>/]\nOH7LZB-2>TQ4W2V,WIDE2-1,qAo,OH7LZB:`c51!f?>/]"3x}=\nOH2RDP-1>BEACON-15,OH2RDG*,WIDE:!602 .  S/0250 .  W#PHG7220' \
  $'OH2KKU-15>APRS,TCPIP*,qAC,FOURTH:!I0-X;T_Wv&{-Aigate testing\nOH2KKU-1>APRS,TCPIP*,qAC,FIRST:;SRAL HQ  *100927zS0%E/Th4_a  AKaupinmaenpolku9\nOH7LZB-11>APRS,W4GR*,WIDE2-1,qAR,WA4DSY:$GPRMC,145526,A,3349.0378,N,08406.2617,W,23.726,27.9,121207,4.9,W*7A'

seed garmin_sirf $testdata/gpsd-sirf/*.log $testdata/gpsd/garmin18x-bin.log $testdata/gpsd/bu303-*.log

seed route_file $testdata/gpsbabel/route/*.rte
text route_file $'G  WGS 84\r\nU  1\r\nR  255,Name,2,5\r\nW  A A 42.5000000000\xBAN 1.5000000000\xBAE 27-MAR-62 00:00:00 100.000000 \r\np  A 42.5\xBAN 1.5\xBAE 7.0\r\np  A 42.55\xBAN 1.55\xBAE\r\na photo.jpg,0\r\nW  B A 42.6000000000\xBAN 1.6000000000\xBAE 27-MAR-62 00:00:00 100.000000 \r\n' \
  $'G  European 1950\r\nU  0\r\nz  1.0,42.0,2.0,43.0\r\nW  C U 31T 430000 4484000 27-MAR-62 00:00:00 1.0\r\n'
seed igc_task $testdata/aerofiles/example.igc $testdata/gpsbabel/igc2.igc $testdata/xcsoar/01lz1hq1.igc
text igc_task $'C140626090507150626000000000003Task One\r\nC0000000N00000000ETakeoff\r\nC4230000N00130000ETP1\r\nC4300000N00200000EGoal\r\n'
seed gpx_route $testdata/gpsbabel/route/route.gpx $testdata/gpsbabel/route/ozi~gpx.gpx $testdata/gpsbabel/basecamp.gpx

seed igc_file $testdata/aerofiles/*.igc $testdata/igc_lib/*.igc $testdata/xcsoar/*.igc $testdata/gpsbabel/igc2.igc \
  $testdata/gpsbabel/track/*.igc
mkdir -p "$seeds/igc_file"
if [ -f $testdata/xcsoar/9crx3101.igc ]; then gzip -c $testdata/xcsoar/9crx3101.igc > "$seeds/igc_file/9crx3101.igz"; fi
# NUL bytes before a G record with the program's label (the record's digest once
# ran past a text cut at the first NUL).
printf 'aQAAYHAAAExxZ18BAABGMQpHQUtKRVJEWlA=' | base64 -d > "$seeds/igc_file/nul_before_own_record"
seed gpx_kml_elements $testdata/gpsbabel/basecamp.gpx $testdata/gpsbabel/route/route.gpx $testdata/gpsbabel/kml-points.kml \
  $testdata/gpsbabel/track/*.kml $testdata/gpsbabel/track/segmented_tracks.gpx tests/data/tracks/two_segments.gpx \
  "$seeds"/names/*

# Maps: definition texts, OziExplorer files, binary records and tiled raster files from the independent encoders.
mkdir -p "$seeds/imp_binary"
python3 tests/data/imp_fixtures.py "$seeds/imp_binary"
mkdir -p "$seeds/map_index"
python3 tests/data/indice_fixtures.py "$seeds/map_index"
rm -f "$seeds/map_index/grid.qdem"
mkdir -p "$seeds/tiled_raster"
python3 tests/data/rmap_fixtures.py "$seeds/tiled_raster"
rm -f "$seeds/tiled_raster"/*.expect "$seeds/tiled_raster"/*.extra "$seeds/tiled_raster"/*.ppm
seed ozi_map $testdata/mapsoft2/ms2render/*.map
text map_definition $'Tarvolin MAP File\r\n<Header>\r\nProjection=1,Lat/Long,\r\nDatum=WGS 84\r\nCoordinates=1\r\nReqVersion=2.5\r\n</Header>\r\n<Map>\r\nBitmap=a.jpg\r\nBitmapWidth=1000\r\nBitmapHeight=800\r\nTransparentColor=255\r\n</Map>\r\n<Calibration>\r\nP0=0,0,A,2,42\r\nP1=1000,800,A,3,41\r\nP2=500,400,A,2.5,41.5\r\nOffset=1,2\r\n</Calibration>\r\n<MainPolygonCoords>\r\nM0=2.1,41.9\r\nM1=2.9,41.9\r\nM2=2.9,41.1\r\n</MainPolygonCoords>\r\n' \
  $'Tarvolin MAP File\r\n<Header>\r\nProjection=0,UTM,31,N,\r\nDatum=WGS 84\r\nCoordinates=0\r\n</Header>\r\n<Map>\r\nBitmap=a.jpg\r\n</Map>\r\n<Calibration>\r\nP0=0,0,31T,431000,4651000\r\nP1=100,100,31T,432000,-100\r\n</Calibration>\r\n<ZandomapLayers>\r\n<ZLayer><File>map.imp</File><MaxZoomLevel>3</MaxZoomLevel></ZLayer>\r\n</ZandomapLayers>\r\n' \
  $'sheet.bmp\r\n0\r\n0\r\n431000\r\n4651000\r\n1000\r\n1000\r\n441000\r\n4641000\r\nx\r\n1000\r\n1000\r\n31T\r\n0\r\n0,UTM,31,N,\r\n31T\r\n2\r\n2\r\n0\r\n0\r\n431000\r\n4651000\r\n31T\r\n1000\r\n1000\r\n441000\r\n4641000\r\n31T\r\n8\r\n'

# The targets run side by side, one a core (each is one thread and still gets
# its whole time); their reports are printed in order once all have ended.
jobs=${FUZZ_JOBS:-$(nproc)}
targets=()
for bin in "$out"/fuzz_*; do
  target=${bin##*/fuzz_}
  [ -z "$only" ] || [ "$only" = "$target" ] || continue
  targets+=("$target")
  mkdir -p "$seeds/$target" "$out/corpus/$target"
  rm -f "$out/$target.failed"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  {
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=0 \
      -artifact_prefix="$out/crash-$target-" "$out/corpus/$target" "$seeds/$target" > "$out/$target.log" 2>&1 ||
      touch "$out/$target.failed"
  } &
done
wait
status=0
for target in "${targets[@]}"; do
  echo "== $target ($seconds s)"
  if [ -e "$out/$target.failed" ]; then
    tail -40 "$out/$target.log"
    status=1
  else
    grep -E "^(#[0-9]+\s+DONE|Done)" "$out/$target.log" | tail -1 || true
  fi
done
exit $status
