# Sourced by the package tests: a work folder removed at the end, and the
# way a test fails.
#   fail MESSAGE...  says FAIL: MESSAGE on standard error and ends the test
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

#   make_deb BUILD_FOLDER  makes the .deb of the build folder afresh in
#   $work/package and sets deb to its path
make_deb() {
  cpack --config "$1/CPackConfig.cmake" -B "$work/package" >/dev/null
  local made=("$work"/package/sinuvane_*.deb)
  [ -f "${made[0]}" ] || fail "no .deb made"
  deb="${made[0]}"
}
