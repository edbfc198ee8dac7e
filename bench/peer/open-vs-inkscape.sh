#!/usr/bin/env bash
# Opening a large drawing: Korvel against Inkscape, side by side.
#
# Writes the benchmarks' drawings of 5,000 shapes (PatternFixture: the
# crafter's pattern, and the dense drawing of strewn crossing lines, arcs,
# curves and circles) as projects and, through Korvel's own SVG export, as
# SVG; installs Inkscape from Debian when it is missing; then times, for each
# drawing, several runs each:
#   Korvel:   `korvel pattern.kvc` started from the command line, until its
#             window answers GET /doc of the local HTTP interface with the
#             loaded drawing (the project read, the view fitted, the first
#             undo step, the drawing checks and the first paint all done);
#   Inkscape: `inkscape pattern.svg --export-filename=out.svg`, opening the
#             drawing and saving it again, to its exit.
# Prints each run, the medians and the ratio Inkscape / Korvel per drawing.
#
# Usage: bench/peer/open-vs-inkscape.sh [runs] [build folder] [drawings]
#   drawings: "pattern", "dense" or both (the default, "pattern dense")
# Needs bash, coreutils and a built tree (scripts/build); nothing else.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs="${1:-5}"
build="${2:-build}"
drawings="${3:-pattern dense}"
korvel="$build/src/korvel"
bench="$build/bench/korvel_bench"
# The interface listens on its fixed port.
port=7777
for f in "$korvel" "$bench"; do
  [ -x "$f" ] || { echo "missing $f: run scripts/build first" >&2; exit 1; }
done

if ! command -v inkscape >/dev/null 2>&1; then
  echo "installing inkscape"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends inkscape
fi

work="$(mktemp -d)"
korvel_pid=""
cleanup() {
  [ -n "$korvel_pid" ] && kill "$korvel_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

for d in $drawings; do
  case "$d" in pattern | dense) ;; *) echo "unknown drawing $d (pattern, dense)" >&2; exit 2 ;; esac
  "$bench" --write-pattern="$work/$d.kvc" --write-svg="$work/$d.svg" --drawing="$d" 2>/dev/null
  echo "$d: $(grep -o '"type":' "$work/$d.kvc" | wc -l) shapes," \
       "project $(stat -c %s "$work/$d.kvc") bytes, SVG $(stat -c %s "$work/$d.svg") bytes"
done

# A data folder in which Korvel starts without questions and with its HTTP interface on.
home="$work/home"
mkdir -p "$home/korvel"
cat > "$home/korvel/kv_options.ini" <<INI
[Version]
AppVersion=3.7.9
LastLicVer=1.0
[Demo]
LoadAtStartup=0
[LeatherSim]
ChoiseMade=1
AutoDownload=0
NotifyNew=0
[MCP]
EnableServer=1
INI

# Times come from bash's own clock ($EPOCHREALTIME, microseconds), so no
# process is started to read the clock inside a timed span. Korvel is polled
# every few milliseconds: its figure may be late by up to one poll, never early.

# GET /doc over bash's own TCP; prints the reply body's first bytes, or nothing.
get_doc() {
  { exec 3<>"/dev/tcp/127.0.0.1/$port"; } 2>/dev/null || return 1
  printf 'GET /doc HTTP/1.1\r\nHost: 127.0.0.1:%s\r\nConnection: close\r\n\r\n' "$port" >&3
  local reply
  reply="$(timeout 10 cat <&3 || true)"
  exec 3<&- 3>&-
  [[ "$reply" == "HTTP/1.1 200"* ]] || return 1
  printf '%s' "$reply"
}

time_korvel() {
  local start end
  start=${EPOCHREALTIME/[.,]/}
  HOME="$home" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$korvel" "$work/$1.kvc" >/dev/null 2>&1 &
  korvel_pid=$!
  # Until the window answers with the loaded drawing (not the empty one before it).
  until reply="$(get_doc)" && [[ "$reply" == *'"shapeCount":'[1-9]* ]]; do
    kill -0 "$korvel_pid" 2>/dev/null || { echo "korvel ended early" >&2; exit 1; }
    sleep 0.005
  done
  end=${EPOCHREALTIME/[.,]/}
  kill "$korvel_pid"
  wait "$korvel_pid" 2>/dev/null || true
  korvel_pid=""
  echo $(( (end - start) / 1000 ))
}

time_inkscape() {
  local start end
  start=${EPOCHREALTIME/[.,]/}
  HOME="$home" inkscape "$work/$1.svg" --export-filename="$work/out.svg" >/dev/null 2>&1
  end=${EPOCHREALTIME/[.,]/}
  echo $(( (end - start) / 1000 ))
}

median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : int((a[NR / 2] + a[NR / 2 + 1]) / 2) }'; }

for d in $drawings; do
  # One run of each first, untimed: fonts, caches and the page cache warm up alike.
  time_korvel "$d" >/dev/null
  time_inkscape "$d" >/dev/null

  k=(); i=()
  for run in $(seq 1 "$runs"); do
    k+=("$(time_korvel "$d")")
    i+=("$(time_inkscape "$d")")
    echo "$d run $run: korvel ${k[-1]} ms, inkscape ${i[-1]} ms"
  done
  km=$(median "${k[@]}")
  im=$(median "${i[@]}")
  echo "$d median ($(nproc) cores): korvel $km ms (open until GET /doc answers), inkscape $im ms (open and save)"
  awk -v d="$d" -v k="$km" -v i="$im" 'BEGIN { printf "%s ratio inkscape / korvel: %.2f\n", d, i / k }'
done
