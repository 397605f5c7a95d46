#!/bin/sh
# Runs a command as a desktop user runs it: as the user running the tests, or,
# when that is the superuser, as uid/gid 65534 with FOLDER handed over to it. A
# desktop runs no program as the superuser, and libraries act otherwise for it
# (the X library keeps no compose cache for it). The command keeps the process id.
# It may read and search every folder (the clone may sit in the superuser's own
# home, closed to others), while it writes only where that user may.
#   as_desktop_user.sh FOLDER COMMAND [ARGUMENT...]
folder=$1
shift
[ "$(id -u)" = 0 ] || exec "$@"
chown -R 65534:65534 "$folder" || exit 1
exec setpriv --reuid=65534 --regid=65534 --clear-groups \
  --inh-caps=+dac_read_search --ambient-caps=+dac_read_search "$@"
