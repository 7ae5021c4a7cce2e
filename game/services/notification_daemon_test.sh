#!/bin/sh
# Runs the NotificationDaemon test against a real notification daemon: a
# private session bus (dbus-run-session), the daemon on a virtual X display
# (xvfb-run), and dbus-monitor recording what the game sent on the bus.
# Usage: notification_daemon_test.sh GAME_TESTS_BINARY. Exit 77: tools missing.
set -eu
tests="$1"
daemon=/usr/lib/notification-daemon/notification-daemon
for tool in xvfb-run dbus-run-session dbus-monitor "$daemon"; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
if [ -z "${SD_INSIDE_SESSION:-}" ]; then
  SD_INSIDE_SESSION=1 exec xvfb-run -a -s "-screen 0 640x480x24" dbus-run-session -- "$0" "$@" 2>&1
fi
log=$(mktemp)
trap 'kill $monitor $daemon_pid 2>/dev/null || true; rm -f "$log"' EXIT
dbus-monitor "interface='org.freedesktop.Notifications'" >"$log" 2>/dev/null &
monitor=$!
"$daemon" >/dev/null 2>&1 &
daemon_pid=$!
# Wait (at most 10 s) for the daemon to own its name on the bus.
i=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications 2>/dev/null | grep -q "true"; do
  i=$((i + 1))
  [ $i -gt 100 ] && { echo "the notification daemon did not start"; exit 1; }
  sleep 0.1
done
SD_NOTIFICATION_DAEMON=1 "$tests" --gtest_filter='NotificationDaemon.*'
sleep 0.3
notify=$(grep -c 'member=Notify$' "$log" || true)
close=$(grep -c 'member=CloseNotification$' "$log" || true)
grep -q '"stuntdrive misses you"' "$log" || { echo "the title never reached the bus"; exit 1; }
echo "bus: $notify Notify, $close CloseNotification"
[ "$notify" -eq 2 ] && [ "$close" -eq 2 ] || { echo "expected 2 Notify and 2 CloseNotification calls"; exit 1; }
echo "notification daemon test passed"
