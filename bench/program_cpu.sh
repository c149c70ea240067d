#!/usr/bin/env bash
# The whole program's processor use and resident memory under a private Xvfb: first idle (no
# watch code, nothing to draw), then drawing the devserver's demo match with placeholder icons.
# Each phase settles for a few seconds and is then measured from /proc/<pid>/stat.
#
#   bench/program_cpu.sh [BUILD_DIR] [SECONDS]     (default build/release, 10 s per phase)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build/release}" && pwd)"
seconds="${2:-10}"
program="$build/src/main/quorbel-plinq"
devserver="$build/tools/devserver/quorbel-devserver"
for f in "$program" "$devserver"; do
  [ -x "$f" ] || { echo "program_cpu: $f is missing; build first" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "program_cpu: Xvfb is not installed" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/plinq-cpu.XXXXXX")"
pids=()
cleanup() {
  for p in "${pids[@]}"; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to descriptor 3.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
pids+=("$xvfb")
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "program_cpu: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

python3 "$top/tools/icons/make_icons.py" --out "$work/icons" >/dev/null
"$devserver" --code=CPU001 --interval=0.1 --mirror-version=2.0.2 --assets="$work/icons" >"$work/devserver.out" &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/devserver.out" ] && break
  sleep 0.05
done
line="$(head -n 1 "$work/devserver.out")"
primary="${line#primary=}"
primary="${primary%% *}"
second="${line##* second=}"

# Processor ticks per thread group of a process: all, the main thread (its id is the pid), the
# software GL driver's threads (llvmpipe, under Xvfb) and the program's other threads.
ticks() {
  local pid="$1" t all=0 main=0 gl=0 n
  for t in /proc/"$pid"/task/*; do
    n="$(awk '{ print $14 + $15 }' "$t/stat" 2>/dev/null || echo 0)"
    all=$((all + n))
    if [ "${t##*/}" = "$pid" ]; then main=$((main + n))
    elif grep -q '^llvmpipe' "$t/comm" 2>/dev/null; then gl=$((gl + n)); fi
  done
  echo "$all $main $gl $(awk '{ print $14 + $15 }' "/proc/$xvfb/stat")"
}

# measure NAME SETTINGS: starts the program with its own settings folder, lets it settle, and
# prints its processor use over the measured seconds.
measure() {
  local name="$1" settings="$2" home="$work/$1" pid before after
  mkdir -p -m 700 "$home/quorbel plinq"
  printf '%s' "$settings" >"$home/quorbel plinq/settings.json"
  APPDATA="$home" PLINQ_SERVICE_BASE="$primary/api/plinq" PLINQ_SECOND_BASE="$second/api/plinq" \
    PLINQ_ASSET_BASE="$primary/assets/" PLINQ_UPDATE_MIRRORS="$primary/app $second/app" \
    "$program" >"$home/output.txt" 2>&1 &
  pid=$!
  pids+=("$pid")
  sleep 5
  kill -0 "$pid" 2>/dev/null || { echo "program_cpu: the program ended: $(cat "$home/output.txt")" >&2; exit 1; }
  before="$(ticks "$pid")"
  sleep "$seconds"
  after="$(ticks "$pid")"
  awk -v n="$name" -v b="$before" -v a="$after" -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
      -v rss="$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")" \
      -v anon="$(awk '/^RssAnon:/ { print $2 }' "/proc/$pid/status")" '
    BEGIN {
      split(b, x, " "); split(a, y, " ");
      for (i = 1; i <= 4; ++i) pc[i] = 100 * (y[i] - x[i]) / hz / s;
      printf "%-5s program %5.1f %% of one core (main thread %.1f %%, GL driver threads %.1f %%, others %.1f %%), Xvfb %.1f %%; resident %.1f MB, of it anonymous %.1f MB\n",
             n, pc[1], pc[2], pc[3], pc[1] - pc[2] - pc[3], pc[4], rss / 1024, anon / 1024
    }'
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

measure idle '{"code":""}'
measure demo '{"code":"CPU001"}'
