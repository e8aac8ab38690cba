# SPDX-License-Identifier: AGPL-3.0-or-later
# Sourced by the scripts that install Debian packages. apt_get runs apt-get
# (through sudo when not root) and, when another install holds the package
# manager's lock, waits for it (up to TOVPDF_APT_WAIT seconds, 900 unless
# set) instead of failing.

apt_get() {
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  local waited=0 limit=${TOVPDF_APT_WAIT:-900} out rc
  while :; do
    # DPkg::Lock::Timeout waits for dpkg's lock; the lists lock of an update
    # has no such option, hence the loop.
    set +e
    out=$(DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=60 "$@" 2>&1)
    rc=$?
    set -e
    if [ $rc -eq 0 ]; then
      [ -z "$out" ] || printf '%s\n' "$out"
      return 0
    fi
    if grep -qE 'Could not get lock|Unable to acquire|Unable to lock|is held by process' <<<"$out"; then
      if [ "$waited" -ge "$limit" ]; then
        printf '%s\n' "$out" >&2
        echo "apt-get: the package manager stayed locked for ${waited}s; giving up" >&2
        return 1
      fi
      [ "$waited" -gt 0 ] || echo "waiting for the package manager's lock (another install is running)..." >&2
      sleep 5
      waited=$((waited + 5))
      continue
    fi
    printf '%s\n' "$out" >&2
    return $rc
  done
}
