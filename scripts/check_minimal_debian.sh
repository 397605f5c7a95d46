#!/usr/bin/env bash
# Runs the README's two set-up commands, as a new user does, on a minimal Debian 12
# made for the purpose: debootstrap (minbase) into FOLDER, a clean clone of this
# repository's HEAD at /root/tarvolin there with nothing beside it, then inside it
# ./run.sh (it installs, builds and, without a display, ends saying so) and
# CI=true ./test.sh. Fails when either fails, when ./run.sh ends otherwise than at
# its "no display" line, or when a tool, package or file was missing (a test skipped
# for it, a benchmark left out); every skipped test is listed with its reason.
# Catches what a machine that already has a package or a file beside the clone
# hides: a package no list names, a locale, a time zone or a file read from outside.
# Needs root and the network (apt only); with the cache lent and JOBS=3, some
# 35 minutes.
#   scripts/check_minimal_debian.sh [--own-cache] [FOLDER]   (default: a new /tmp/tarvolin-debian.*)
# The system is kept in FOLDER for a look afterwards (its log: FOLDER/root/check.log);
# remove it with rm -rf once this script has ended (it unmounts what it mounted).
# The machine's compiler cache is lent to the build (ccache's results depend only on
# the compiler and what it reads, so a missing header still fails); --own-cache
# builds everything anew. JOBS=3 keeps the build and the tests to three jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh

share_cache=1
if [ "${1:-}" = --own-cache ]; then
  share_cache=0
  shift
fi
root=${1:-$(mktemp -d /tmp/tarvolin-debian.XXXXXX)}
mirror=${MIRROR:-http://deb.debian.org/debian}
if [ "$(id -u)" -ne 0 ]; then
  echo "check_minimal_debian: needs root (debootstrap, chroot, mount)" >&2
  exit 1
fi
if [ -n "$(ls -A "$root" 2> /dev/null)" ]; then
  echo "check_minimal_debian: $root is not empty; give a new folder" >&2
  exit 1
fi
ensure_packages <(echo debootstrap)

# stage NAME: prints the wall time of the stage before it and opens NAME.
t0=$EPOCHREALTIME stage_now=""
stage() {
  [ -z "$stage_now" ] || echo "== $stage_now: $(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }') s"
  stage_now=$1 t0=$EPOCHREALTIME
  [ -z "$1" ] || echo "== $1"
}

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[$i]}" || umount -l "${mounted[$i]}" || true
  done
  mounted=()
}
trap unmount_all EXIT
# mount_in TARGET MOUNT-ARGUMENTS...: mounts inside the new system, undone at exit.
mount_in() {
  local target=$root/$1
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounted+=("$target")
  # A bind mount never passes what is mounted on it back to the machine's own tree.
  mount --make-rslave "$target"
}

stage debootstrap
debootstrap --variant=minbase bookworm "$root" "$mirror" > "$root.debootstrap.log" 2>&1 || {
  tail -20 "$root.debootstrap.log" >&2
  exit 1
}
mv "$root.debootstrap.log" "$root/debootstrap.log"
mount_in proc -t proc proc
mount_in sys -t sysfs sysfs
mount_in dev --bind /dev
mount_in dev/pts --bind /dev/pts
mount_in dev/shm -t tmpfs -o mode=1777 tmpfs
if [ $share_cache = 1 ]; then
  cache=${CCACHE_DIR:-$HOME/.cache/ccache}
  mkdir -p "$cache"
  mount_in root/.cache/ccache --bind "$cache"
fi

stage clone
git clone --quiet --no-hardlinks --no-checkout "$PWD" "$root/root/tarvolin"
git -C "$root/root/tarvolin" checkout --quiet --detach "$(git rev-parse HEAD)"

# in_system COMMAND: runs COMMAND in the clone as root's login there would: the
# new system's own environment only (no locale, no display), message queues of
# its own, at low priority.
jobs_env=()
[ -z "${JOBS:-}" ] || jobs_env=(CMAKE_BUILD_PARALLEL_LEVEL="$JOBS" OMP_NUM_THREADS="$JOBS")
in_system() {
  nice -n 10 unshare --ipc --uts chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "${jobs_env[@]}" \
    /bin/bash -c "cd /root/tarvolin && $1"
}
log=$root/root/check.log
faults=()

stage run.sh
status=0
in_system ./run.sh > "$root/root/run.log" 2>&1 || status=$?
cat "$root/root/run.log" >> "$log"
tail -3 "$root/root/run.log"
if [ $status != 1 ] || ! tail -1 "$root/root/run.log" | grep -q '^Tarvolin: no display'; then
  faults+=("./run.sh ended with $status, not at its \"no display\" line (FOLDER/root/run.log)")
fi

stage test.sh
status=0
in_system 'CI=true ./test.sh' > "$root/root/test.log" 2>&1 || status=$?
cat "$root/root/test.log" >> "$log"
tail -12 "$root/root/test.log"
[ $status = 0 ] || faults+=("CI=true ./test.sh ended with $status (FOLDER/root/test.log)")
# CTest keeps every test's whole output there, the shards that passed too. Each
# skip is listed with its reason (the line after gtest's "Skipped"); one for a
# missing tool, package or file fails the check, one a test makes by design (a
# helper that another test starts) does not.
tests_log=$root/root/tarvolin/build/test/Testing/Temporary/LastTest.log
skips=$(awk '/: Skipped$/ { where = $1; getline; print where " " $0 }' "$tests_log" 2> /dev/null | sort -u)
[ -z "$skips" ] || echo "$skips" | sed 's/^/skipped: /'
lacking=$(
  echo "$skips" | grep -iE 'missing|not installed|not found' || true
  # What failed under CI=true for want of something, and a script's traceback.
  grep -hE 'Outside reference missing|not installed|testdata not found|^Traceback' "$root/root/test.log" |
    grep -v '^debconf:' || true
  # A benchmark whose reference is missing is left out of the build (said at configure).
  in_system 'cmake build/test 2>&1 | grep "left out" || true'
)
if [ -n "$lacking" ]; then
  echo "$lacking"
  faults+=("a tool, package or file is missing (lines above; each test's output in $tests_log)")
fi
stage ""

echo "The system stays in $root (log: $log); unmounted, it can be removed with rm -rf."
if [ ${#faults[@]} -gt 0 ]; then
  printf 'check_minimal_debian: %s\n' "${faults[@]/FOLDER/$root}" >&2
  exit 1
fi
echo "check_minimal_debian: the README's two commands pass on a minimal Debian 12"
