# Sourced by the smoke tests.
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
