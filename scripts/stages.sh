# shellcheck shell=bash
# Sourced by the test command's scripts (test.sh, fuzz.sh, sanitize.sh):
#
#   stage NAME COMMAND...   runs COMMAND, printing when NAME starts, how
#                           long it took and the load average, and keeps
#                           the line for the summary
#   stage_summary           prints every stage's line again, at the end
#                           (call it from the script's EXIT trap)
#
# A slow stage shows in CI's log before it turns into a run past CI's limit.
# The lines go to STAGE_LOG, which a calling script hands to the scripts it
# starts, so one summary covers all three.
stage_owner=
if [ -z "${STAGE_LOG:-}" ]; then
  STAGE_LOG=$(mktemp "${TMPDIR:-/tmp}/velmori-stages.XXXXXX")
  export STAGE_LOG
  stage_owner=1
fi

stage_load() { cut -d' ' -f1 /proc/loadavg 2>/dev/null || echo '?'; }

stage() {
  local name=$1 start=$SECONDS status=0
  shift
  stage_begin "$name"
  "$@" || status=$?
  stage_end "$name" "$start" "$status"
  return "$status"
}

# The two halves of stage, for a stage that is a loop of the script's own.
stage_begin() { echo "== $1: started $(date -u +%H:%M:%S) UTC, load $(stage_load)"; }
stage_end() {
  local line
  line=$(printf '%-24s %5d s  (load %s at the end)%s' "$1" $((SECONDS - $2)) "$(stage_load)" \
    "$( (($3 == 0)) || echo ", FAILED with status $3")")
  echo "== $line"
  echo "$line" >>"$STAGE_LOG"
}

# Only the script that made the log prints it (and removes it): the
# outermost one.
stage_summary() {
  [ -n "$stage_owner" ] || return 0
  if [ -s "$STAGE_LOG" ]; then
    echo "== stages, $((SECONDS / 60)) min $((SECONDS % 60)) s in all:"
    sed 's/^/   /' "$STAGE_LOG"
  fi
  rm -f "$STAGE_LOG"
}
