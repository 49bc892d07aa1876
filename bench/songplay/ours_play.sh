#!/bin/bash
# ours_play.sh [SECONDS] [RUNS]
#
# Our client's figures for song play, measured from outside the process the way the peer
# game's are: the development server in its demo mode (the world and the operator's pages of
# the sample installation, as the README's run command starts it), the real client at 800x600
# on a private Xvfb (Mesa's llvmpipe) with SDL's dummy audio driver as its sound card, and
# bench/songplay/songplay_driver as the player's hands: it logs in as sally beside the login
# page, leaves the operator's page by "next", takes the dance mat, enters the first channel,
# creates a room on the street stage and starts its song alone (the room's first song, easy,
# 96 s), then plays the chart's notes on their beats on the client's virtual mat (a test hook,
# TARNWICK_TEST_VIRTUAL_MAT), timed by its note log (TARNWICK_TEST_NOTE_LOG): a song nobody
# plays ends with the player's knock-out after some 20 s, and the demo world's accounts store
# no options, which leaves the keyboard's lanes unbound. Once the driver dances the script samples SECONDS (default 40, at most 70) of
# play, then checks that the song's clock on the screen still moves and that the client did
# not leave the song meanwhile (no 3013 in the server's trace).
# Prints one line a run: whole-process CPU per second (cores: CPU s per s of play), the main
# thread's share, frames presented per second (SDL_GL_SwapWindow calls, counted by a preloaded
# shim), CPU ms per frame, resident memory (median of 0.5 s samples; peak VmHWM), the
# proportional set size of every process of the client's session at the end of the sample
# (the client and any web helper or WebKit process it started), the processes other than the
# client seen in its session on the way to the song and while sampling (there should be none
# then), the judgements of the section reports the server heard meanwhile, the development
# server's and the X server's CPU beside it, and what was left running once the client ended.
# With RUNS > 1 the medians last.
# Exit 0 measured, 1 the song did not play through the sample (or a process died), 2 a tool
# or a built program is missing. Processors: PERF_CPUS (default 2-7) for every process it
# starts. The build: BUILD_DIR (default build/ of this checkout, as scripts/build makes it).
set -u
SECS=${1:-40}
RUNS=${2:-1}
CPUS=${PERF_CPUS:-2-7}
[ "${SECS%.*}" -le 70 ] || { echo "SECONDS at most 70 (the song is 96 s)"; exit 2; }
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build}
CLIENT=$BUILD/Tarnwick/Tarnwick
SERVER=$BUILD/tools/devserver/devserver
DRIVER=$BUILD/bench/songplay/songplay_driver
INSTALL=$BUILD/install
missing=""
for t in Xvfb gcc python3 taskset setsid; do
  command -v "$t" >/dev/null 2>&1 || missing="$missing $t"
done
[ -z "$missing" ] || { echo "missing:$missing (apt-get install -y xvfb gcc python3 util-linux)"; exit 2; }
for f in "$CLIENT" "$SERVER" "$DRIVER" "$INSTALL/Datas.sai" "$INSTALL/world.txt"; do
  [ -e "$f" ] || { echo "not built: $f (cmake --build $BUILD)"; exit 2; }
done

work=$(mktemp -d -t ours-play.XXXXXX)
pids=()
# Ends one process this script started: TERM, up to 5 s, then KILL.
stop() {
  local p=$1 i
  kill "$p" 2>/dev/null || return 0
  for i in $(seq 1 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$p" 2>/dev/null
  wait "$p" 2>/dev/null
}
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop "${pids[$i]}"; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# --- the frame counter: SDL_GL_SwapWindow calls into an 8-byte shared file -------------------
cat > "$work/swapcount.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>
static volatile uint64_t* counter;
static void (*real_swap)(void*);
static void setup(void)
{
    const char* path = getenv("SWAPCOUNT_FILE");
    if (path) {
        int fd = open(path, O_RDWR | O_CREAT, 0644);
        if (fd >= 0 && ftruncate(fd, 8) == 0) {
            void* p = mmap(0, 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (p != MAP_FAILED) counter = p;
        }
        if (fd >= 0) close(fd);
    }
    real_swap = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
}
void SDL_GL_SwapWindow(void* window)
{
    if (!real_swap) setup();
    if (counter) __atomic_fetch_add(counter, 1, __ATOMIC_RELAXED);
    real_swap(window);
}
EOF
gcc -O2 -shared -fPIC -o "$work/swapcount.so" "$work/swapcount.c" -ldl || { echo "the frame counter does not build"; exit 2; }

# --- the sampler ----------------------------------------------------------------------------
cat > "$work/sample.py" <<'EOF'
import os, sys, time, struct, json
HZ = os.sysconf('SC_CLK_TCK')
def stat(pid):
    s = open(f'/proc/{pid}/stat').read(); return s[s.index('(') + 1:s.rindex(')')], s[s.rindex(')') + 2:].split()
def cpu(path):
    s = open(path).read(); r = s[s.rindex(')') + 2:].split(); return int(r[11]) + int(r[12])
def status(pid, key):
    for line in open(f'/proc/{pid}/status'):
        if line.startswith(key + ':'): return int(line.split()[1])
def swaps(path):
    b = open(path, 'rb').read(8); return struct.unpack('<Q', b)[0] if len(b) == 8 else 0
def session(sid):
    """The processes of the session: (pid, name)."""
    out = []
    for d in os.listdir('/proc'):
        if d.isdigit():
            try:
                name, r = stat(d)
                if int(r[3]) == sid: out.append((int(d), name))
            except (OSError, ValueError, IndexError):
                pass
    return sorted(out)
def pss(pid):
    try:
        for line in open(f'/proc/{pid}/smaps_rollup'):
            if line.startswith('Pss:'): return int(line.split()[1])
    except OSError:
        return 0
    return 0
pid, secs, swapfile, server, xvfb = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
sid = int(stat(pid)[1][3])
load = open('/proc/loadavg').read().split()[0]
t0 = time.monotonic(); p0, m0, d0, x0, s0 = cpu(f'/proc/{pid}/stat'), cpu(f'/proc/{pid}/task/{pid}/stat'), cpu(f'/proc/{server}/stat'), cpu(f'/proc/{xvfb}/stat'), swaps(swapfile)
r, others = [], set()
while time.monotonic() < t0 + secs:
    time.sleep(0.5); r.append(status(pid, 'VmRSS'))
    others.update(f'{name}' for p, name in session(sid) if p != pid)
t1 = time.monotonic(); p1, m1, d1, x1, s1 = cpu(f'/proc/{pid}/stat'), cpu(f'/proc/{pid}/task/{pid}/stat'), cpu(f'/proc/{server}/stat'), cpu(f'/proc/{xvfb}/stat'), swaps(swapfile)
procs = [(name, round(pss(p) / 1024, 1)) for p, name in session(sid)]
w = t1 - t0; r.sort(); frames = s1 - s0
print(json.dumps({'seconds': round(w, 1), 'load': load,
    'cores': round((p1 - p0) / HZ / w, 2), 'main': round((m1 - m0) / HZ / w, 3),
    'fps': round(frames / w, 1), 'ms_per_frame': round((p1 - p0) / HZ * 1000 / frames, 1) if frames else None,
    'rss_mb': round(r[len(r) // 2] / 1024), 'peak_mb': round(status(pid, 'VmHWM') / 1024),
    'pss_mb': round(sum(m for _, m in procs)), 'pss': procs, 'others': sorted(others),
    'server': round((d1 - d0) / HZ / w, 3), 'xvfb': round((x1 - x0) / HZ / w, 3)}))
EOF

# Two free loopback ports.
ports() {
  python3 -c 'import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(" ".join(str(x.getsockname()[1]) for x in s))'
}
# Frames of the session's `id` messages from the client in the server's trace.
traced() { grep -c "^from session [0-9]* (sally): $1 " "$2"; }

# --- one run ----------------------------------------------------------------------------------
results=()
run_once() {
  local n=$1 game="$work/game$1" home="$work/home$1" disp xpid spid cpid dpid port web i line
  mkdir -p "$game/music" "$home/config" "$home/run" "$home/cache" "$home/data"
  read -r port web < <(ports)
  cp "$INSTALL/Datas.sai" "$INSTALL/Datas.sac" "$game/"
  cp "$INSTALL"/music/* "$game/music/"
  printf '\0\0' > "$game/config.dat"
  { grep -v '^WebHost' "$INSTALL/install.cfg"; echo "WebHost = 127.0.0.1:$web"; } > "$game/install.cfg"

  : > "$work/display$n"
  taskset -c "$CPUS" Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp 9>"$work/display$n" 2>"$work/xvfb$n.log" &
  xpid=$!; pids+=("$xpid")
  for i in $(seq 1 100); do [ -s "$work/display$n" ] && break; sleep 0.1; done
  disp=":$(tr -d '\n' < "$work/display$n")"
  [ "$disp" != ":" ] || { echo "run $n: no X server"; return 1; }

  taskset -c "$CPUS" "$SERVER" --port "$port" --install "$game/install.cfg" --world "$INSTALL/world.txt" \
    --http-port "$web" --trace 4014,3013 >"$work/server$n.log" 2>&1 &
  spid=$!; pids+=("$spid")
  for i in $(seq 1 100); do grep -q '^web on 127\.0\.0\.1:' "$work/server$n.log" && break; sleep 0.1; done
  grep -q '^web on 127\.0\.0\.1:' "$work/server$n.log" || { echo "run $n: the server did not start"; return 1; }

  : > "$work/mat$n.txt"
  # A session of its own, so that every process the client starts, and any it leaves behind,
  # is found by its session.
  (cd "$game" && exec env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" \
    XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" DISPLAY="$disp" SDL_AUDIODRIVER=dummy \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/session-bus TARNWICK_NO_DIALOGS=1 \
    TARNWICK_TEST_NOTE_LOG="$work/note$n.txt" TARNWICK_TEST_VIRTUAL_MAT="$work/mat$n.txt" \
    LD_PRELOAD="$work/swapcount.so" SWAPCOUNT_FILE="$work/swaps$n" \
    setsid taskset -c "$CPUS" "$CLIENT" 127.0.0.1 "$port" 0) >"$work/client$n.log" 2>&1 &
  cpid=$!; pids+=("$cpid")
  "$DRIVER" play "$disp" sally "$work/note$n.txt" "$game/music" "$work/mat$n.txt" >"$work/driver$n.log" 2>&1 &
  dpid=$!; pids+=("$dpid")
  # The client's other processes on the way to the song: the web helper and WebKit's own.
  : > "$work/before$n"
  for i in $(seq 1 1800); do
    grep -q '^dancing' "$work/driver$n.log" && break
    kill -0 "$dpid" 2>/dev/null || break
    [ $((i % 10)) = 1 ] && ps -o comm= -s "$cpid" >> "$work/before$n" 2>/dev/null
    sleep 0.1
  done
  local before
  before=$(grep -vx Tarnwick "$work/before$n" | sort -u | tr '\n' ' ')
  grep -q '^dancing' "$work/driver$n.log" || { echo "run $n: the song was not reached"; cat "$work/driver$n.log"; return 1; }
  "$DRIVER" playing "$disp" || { echo "run $n: the song's clock does not move"; return 1; }
  kill -0 "$cpid" 2>/dev/null || { echo "run $n: the client exited"; return 1; }
  local reports left
  reports=$(traced 4014 "$work/server$n.log"); left=$(traced 3013 "$work/server$n.log")
  line=$(python3 "$work/sample.py" "$cpid" "$SECS" "$work/swaps$n" "$spid" "$xpid") || { echo "run $n: sampling failed"; return 1; }
  "$DRIVER" playing "$disp" || { echo "run $n: the song's clock stood still after the sample"; return 1; }
  [ "$(traced 3013 "$work/server$n.log")" = "$left" ] || { echo "run $n: the client left the song while sampling"; return 1; }
  kill -0 "$dpid" 2>/dev/null || { echo "run $n: the driver stopped dancing"; cat "$work/driver$n.log"; return 1; }
  # The judgements of the reports heard while sampling: perfect, great, bad, miss.
  reports=$(grep "^from session [0-9]* (sally): 4014 " "$work/server$n.log" | tail -n +$((reports + 1)) |
    python3 -c 'import sys, struct
t = [0, 0, 0, 0]
for line in sys.stdin:
    b = bytes.fromhex(line.split()[-1])
    if len(b) == 32: t = [a + v for a, v in zip(t, struct.unpack("<4I", b[8:24]))]
print(" ".join(map(str, t)))')
  stop "$dpid"
  stop "$cpid"
  sleep 1
  local after
  after=$(python3 - "$cpid" <<'EOF'
import os, sys
sid = int(sys.argv[1])
print(" ".join(sorted(open(f'/proc/{d}/comm').read().strip() for d in os.listdir('/proc')
      if d.isdigit() and os.path.exists(f'/proc/{d}/stat')
      and int(open(f'/proc/{d}/stat').read().rsplit(')', 1)[1].split()[3]) == sid)) or "nothing")
EOF
)
  line=$(python3 -c 'import json, sys
d = json.loads(sys.argv[1]); d["after"] = sys.argv[2]; d["judged"] = sys.argv[3].split(); d["before"] = sys.argv[4].split()
print(json.dumps(d))' "$line" "$after" "$reports" "$before")
  results+=("$line")
  python3 - "$n" "$line" <<'EOF'
import json, sys
n, d = sys.argv[1], json.loads(sys.argv[2])
procs = ", ".join(f"{name} {mb} MB" for name, mb in d['pss'])
print(f"run {n}: {d['seconds']} s of play, load {d['load']}: {d['cores']} cores (CPU s per s), main thread {d['main']}, "
      f"{d['fps']} frames/s, {d['ms_per_frame']} ms CPU a frame, resident {d['rss_mb']} MB (peak {d['peak_mb']} MB), "
      f"PSS {d['pss_mb']} MB ({procs}); other processes of the client's on the way to the song: "
      f"{', '.join(d['before']) or 'none'}, while sampling: "
      f"{', '.join(d['others']) or 'none'}; left after the client ended: {d['after']}; "
      f"judged meanwhile (perfect great bad miss): {' '.join(d['judged'])}; "
      f"server {d['server']} cores, Xvfb {d['xvfb']} cores")
EOF
  stop "$spid"; stop "$xpid"
  return 0
}

status=0
for n in $(seq 1 "$RUNS"); do
  first=${#pids[@]}
  run_once "$n" || status=1
  for ((i = ${#pids[@]} - 1; i >= first; i--)); do stop "${pids[$i]}"; done
done
if [ "${#results[@]}" -gt 1 ]; then
  printf '%s\n' "${results[@]}" > "$work/results.jsonl"
  python3 - "$work/results.jsonl" <<'EOF'
import json, sys, statistics as st
rows = [json.loads(l) for l in open(sys.argv[1])]
m = lambda k: st.median(r[k] for r in rows)
print(f"median of {len(rows)} runs: {m('cores')} cores, main thread {m('main')}, {m('fps')} frames/s, "
      f"{m('ms_per_frame')} ms CPU a frame, resident {m('rss_mb')} MB (peak {m('peak_mb')} MB), PSS {m('pss_mb')} MB, "
      f"server {m('server')} cores, Xvfb {m('xvfb')} cores")
EOF
fi
exit $status
