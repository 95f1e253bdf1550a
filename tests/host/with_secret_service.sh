#!/bin/sh
# Runs a test inside a private D-Bus session with a keyring daemon of its own, unlocked, in a
# throw-away home, so the real Secret Service is exercised without touching the user's secrets.
# Without the tools the test runs as is and checks the in-memory fallback.
set -u
if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent exec "$@"
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export ZUVO_KEYRING_HOME="$home"
dbus-run-session -- sh -c '
    export HOME="$ZUVO_KEYRING_HOME" XDG_DATA_HOME="$ZUVO_KEYRING_HOME/data" XDG_RUNTIME_DIR="$ZUVO_KEYRING_HOME/run"
    mkdir -p "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    printf test | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
    keyring=$!
    for _ in $(seq 1 50); do
        if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; then
            export ZUVO_EXPECT_SECRET_SERVICE=1
            break
        fi
        sleep 0.1
    done
    "$@"
    status=$?
    kill $keyring 2>/dev/null
    wait $keyring 2>/dev/null
    exit $status
' sh "$@"
