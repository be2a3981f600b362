# Sourced by the smoke tests: waiting for a program started in the
# background, and for its end.
#
#   wait_for PID CONDITION...
# Runs CONDITION until it holds or a deadline far beyond what a sanitized
# build, or Wine, on two busy cores takes: the clock decides, not a count of
# tries, since each try itself slows down under load. Ends the script when
# the program PID ended first; fails when the condition still does not hold
# at the deadline.
wait_for_patience_seconds=120
wait_for() {
  local pid="$1"
  shift
  local deadline=$((SECONDS + wait_for_patience_seconds))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if "$@"; then
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "the program ended early" >&2
      wait "$pid" || true
      exit 1
    fi
    sleep 0.05
  done
  "$@"
}

#   wait_or_fail PID MESSAGE CONDITION...
# wait_for, and when the condition still does not hold at the deadline,
# says MESSAGE, kills the program PID and fails.
wait_or_fail() {
  local pid="$1"
  local message="$2"
  shift 2
  if ! wait_for "$pid" "$@"; then
    echo "$message" >&2
    kill -KILL "$pid"
    exit 1
  fi
}

#   ends_cleanly PID [WHEN]
# Waits for the program PID to end; fails, saying its status and WHEN,
# unless it ended with status 0.
ends_cleanly() {
  local status=0
  wait "$1" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "the program ended with status $status${2:+ $2}" >&2
    exit 1
  fi
}
