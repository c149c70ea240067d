#!/usr/bin/env bash
# Plays a demo match with no service of your own: the devserver streams the sample match of its
# own clock every 0.1 s and serves placeholder icons, and the program runs against it with a
# watch code stored in a throwaway settings folder. Everything is removed again on exit.
#
#   tools/devserver/demo.sh [BUILD_DIR]     (scripts/run demo calls it with build/release)
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$top/build/release}" && pwd)"
devserver="$build/tools/devserver/quorbel-devserver"
program="$build/src/main/quorbel-plinq"
code=DEMO42

for f in "$devserver" "$program"; do
  if [ ! -x "$f" ]; then
    echo "demo: $f is missing; build first (scripts/run demo does)" >&2
    exit 1
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/plinq-demo.XXXXXX")"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Placeholder icons, made once into the build folder; without them the demo runs without icons.
icons="$build/icons"
assets=()
if [ ! -f "$icons/map.jpg" ] && [ -f "$top/tools/icons/make_icons.py" ] && command -v python3 >/dev/null; then
  echo "demo: making placeholder icons in $icons" >&2
  python3 "$top/tools/icons/make_icons.py" --out "$icons" >/dev/null || echo "demo: no icons, going on without" >&2
fi
if [ -f "$icons/map.jpg" ]; then
  assets=(--assets="$icons")
fi

# The mirrors offer an older version, so the demo asks no outside host for updates.
"$devserver" --code="$code" --interval=0.1 --mirror-version=2.0.2 "${assets[@]}" >"$work/devserver.out" &
server_pid=$!
line=""
for _ in $(seq 200); do
  line="$(head -n 1 "$work/devserver.out")"
  [ -n "$line" ] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then break; fi
  sleep 0.05
done
case "$line" in
  primary=*" second="*) ;;
  *)
    echo "demo: the devserver did not start" >&2
    exit 1
    ;;
esac
primary="${line#primary=}"
primary="${primary%% *}"
second="${line##* second=}"

settings="$work/appdata/quorbel plinq"
mkdir -p -m 700 "$work/appdata" "$settings"
(umask 077 && printf '{"code":"%s"}' "$code" >"$settings/settings.json")

echo "demo: service $primary/api/plinq, watch code $code; close the program to end the demo" >&2
status=0
APPDATA="$work/appdata" \
  PLINQ_SERVICE_BASE="$primary/api/plinq" \
  PLINQ_SECOND_BASE="$second/api/plinq" \
  PLINQ_ASSET_BASE="$primary/assets/" \
  PLINQ_UPDATE_MIRRORS="$primary/app $second/app" \
  "$program" || status=$?
exit "$status"
