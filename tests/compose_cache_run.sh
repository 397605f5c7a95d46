#!/bin/sh
# Starts the program twice as a new desktop user (tests/as_desktop_user.sh,
# tests/program_run.sh) and prints which compose cache files the first start
# left in the user folder and which of them each start had mapped: the X
# library keeps the keyboard's compose table parsed in such a file and maps it
# at a start that finds it valid, instead of parsing the table.
#   compose_cache_run.sh PROGRAM FOLDER CACHE_FOLDER
prog=$1 d=$2 cache=$3
here=$(cd "$(dirname "$0")" && pwd)
# One path to start: program_run.sh ends that process and reads its maps.
printf '#!/bin/sh\nexec sh "%s/as_desktop_user.sh" "%s" "%s"\n' "$here" "$d" "$prog" > "$d/as-user"
chmod 755 "$d/as-user"
for n in 1 2; do
  sh "$here/program_run.sh" "$d/as-user" "$d/out$n" "$d/maps$n" > "$d/run$n" 2>&1
  tail -n 1 "$d/run$n"
  [ $n = 1 ] && written=$(ls "$cache" 2>/dev/null)
  echo "start $n: cache files $(ls "$cache" 2>/dev/null | wc -l), mapped: $(for f in $written; do grep -c "$cache/*$f\$" "$d/maps$n"; done)"
done
echo "written by the first: ${written:-none}"
