# Installs the Debian packages named in the given list files, only those missing.
# Sourced by run.sh and test.sh; safe to run again.
ensure_packages() {
  local missing=() pkg list
  for list in "$@"; do
    while read -r pkg; do
      pkg=${pkg%%#*}; pkg=${pkg//[[:space:]]/}
      [ -n "$pkg" ] || continue
      dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done < "$list"
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo > /dev/null; then
      echo "Installing needs root: run as root, or install sudo, or run apt-get install ${missing[*]}" >&2
      return 1
    fi
    sudo="sudo"
  fi
  # A fresh machine's own apt job (its first minutes) holds the lock: wait for it
  # rather than stop.
  local wait_lock=(-o DPkg::Lock::Timeout=900)
  $sudo apt-get "${wait_lock[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get "${wait_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
}
