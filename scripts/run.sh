#!/usr/bin/env bash
# Installs what is missing, builds, starts the local platform server with the demo centre and the
# application against it. Stop with Ctrl+C; the server stops with it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZUVO_RUN_BUILD_DIR:-$root/build/dev}
port=${ZUVO_DEVSERVER_PORT:-8787}

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUVO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"

if [ ! -x "$build/devserver/zuvo_devserver" ]; then
    echo "The local platform server is not built yet; nothing to run." >&2
    exit 1
fi

mkdir -p "$build/run"
"$build/devserver/zuvo_devserver" --port "$port" --db "$build/run/demo.sqlite" &
server=$!
trap 'kill $server 2>/dev/null || true; wait $server 2>/dev/null || true' EXIT INT TERM
for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
    sleep 0.1
done
export ZUVO_API_BASE_URL="http://127.0.0.1:$port/api"

app="$build/host/zuvo_radiology"
if [ ! -x "$app" ]; then
    echo
    echo "The desktop program is not built yet. The local server runs at $ZUVO_API_BASE_URL"
    echo "with the demo centre (accounts above); press Ctrl+C to stop it."
    wait $server
    exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found. Run under a virtual display: xvfb-run -a bash scripts/run.sh" >&2
    exit 1
fi
"$app" "$@"
