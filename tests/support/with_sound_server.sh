#!/usr/bin/env bash
# Runs a command beside a private sound server of its own, and records what
# the server plays.
#
#   with_sound_server.sh RATE CHANNELS COMMAND...
# starts a PulseAudio server in a temporary folder (its home, runtime and
# socket there: nothing of the user's is touched) with one null sink of
# RATE Hz, s16le and CHANNELS channels as the default output. The sink
# never rewinds, so every sample a stream gives it arrives unchanged at its
# monitor, which parec records, from before the command starts, as raw
# s16le frames into a file. The command runs with
#   PULSE_SERVER                the server (libpulse and Wine's winepulse reach it)
#   SINUVANE_TEST_RECORDING     the file of the recording, growing as it plays
#   SINUVANE_TEST_SINK          "RATE CHANNELS"
#   SINUVANE_TEST_SERVER_PID    the server's process id
# and the server and the recorder are stopped by their own process ids
# when it ends; the exit status is the command's.
#
#   with_sound_server.sh none COMMAND...
# runs the command with PULSE_SERVER naming a socket nobody listens on, and
# SINUVANE_TEST_SINK=none.
#
# A command that only lists the tests of a test program (--gtest_list_tests)
# runs without a server.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../wait_for.sh
source "$here/../wait_for.sh"

for argument in "$@"; do
  if [ "$argument" = --gtest_list_tests ]; then
    if [ "$1" = none ]; then shift; else shift 2; fi
    exec "$@"
  fi
done

folder="$(mktemp -d)"
server=
recorder=
end_server() {
  for pid in $recorder $server; do
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$folder"
}
trap end_server EXIT

if [ "$1" = none ]; then
  shift
  export PULSE_SERVER="unix:$folder/nobody-listens"
  export SINUVANE_TEST_SINK=none
  status=0
  "$@" || status=$?
  exit "$status"
fi

rate="$1"
channels="$2"
shift 2
mkdir "$folder/home" "$folder/runtime"
cat >"$folder/server.pa" <<EOF
load-module module-null-sink sink_name=sinuvane_test rate=$rate format=s16le channels=$channels norewinds=1
load-module module-native-protocol-unix socket=$folder/socket auth-anonymous=1
set-default-sink sinuvane_test
EOF
# The server runs on as root too, after a warning; the log keeps its
# complaints out of the test's output unless it fails to start.
HOME="$folder/home" XDG_RUNTIME_DIR="$folder/runtime" XDG_CONFIG_HOME="$folder/home/.config" \
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --use-pid-file=no \
  -F "$folder/server.pa" --log-target=file:"$folder/server.log" &
server=$!
export PULSE_SERVER="unix:$folder/socket"
server_answers() { HOME="$folder/home" pactl info >/dev/null 2>&1; }
if ! wait_for "$server" server_answers; then
  echo "the private sound server did not start:" >&2
  cat "$folder/server.log" >&2
  exit 1
fi

recording="$folder/recording.raw"
HOME="$folder/home" parec --device=sinuvane_test.monitor --raw --format=s16le --rate="$rate" \
  --channels="$channels" --latency-msec=5 >"$recording" &
recorder=$!
# The monitor gives silence while nothing plays: the recording grows once
# the recorder is connected.
recording_runs() { [ -s "$recording" ]; }
if ! wait_for "$recorder" recording_runs; then
  echo "the recorder of the private sound server did not start" >&2
  exit 1
fi

export SINUVANE_TEST_RECORDING="$recording"
export SINUVANE_TEST_SINK="$rate $channels"
export SINUVANE_TEST_SERVER_PID="$server"
status=0
"$@" || status=$?
exit "$status"
