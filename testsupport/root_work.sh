# shellcheck shell=bash
# Sourced by the tests that run the programs as root and as another
# account, in a mount namespace of their own: how they skip and fail, and
# the work folder both accounts share.
#
#   needs_root_namespace     exit 77 (skipped) unless root and a mount
#                            namespace may be made
#   root_work BUILD_DIR NAME sets work (beneath BUILD_DIR, or /srv), removed
#                            on exit
skip() {
  echo "$*: skipped"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

needs_root_namespace() {
  [ "$(id -u)" -eq 0 ] || skip "not root"
  unshare --mount true 2>/dev/null || skip "no mount namespace may be made here"
}

# Beneath the build, not beneath /tmp, which each unit has a private one
# of; open to the other account, which runs programs in it. A build where
# the units see nothing (/tmp, /var/tmp, the homes) has it in /srv, where
# an installation belongs.
root_work() {
  local base=$1
  case "$(cd "$base" && pwd -P)/" in
    /tmp/* | /var/tmp/* | /home/* | /root/* | /run/user/*) base=/srv ;;
  esac
  work=$(mktemp -d -p "$base" "$2.XXXXXX")
  trap 'rm -rf -- "$work"' EXIT
  chmod 755 "$work"
}
