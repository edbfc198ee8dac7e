#!/usr/bin/env python3
"""Hostile clients against the local HTTP control interface, timed against a normal one.

Starts the program like bench/http_load.py (offscreen, HOME in a temporary
folder, the interface on, the benchmarks' pattern drawing of --shapes shapes,
or with --drawing dense its dense drawing of crossing shapes) and runs each
attack for --seconds while a normal client sends GET /doc on a new connection
every 200 ms. The attackers run in a process of their own, so they do not
slow the normal client's timing in this one. Every attacker that asks for an
expensive read (GET /paths, /intersections, /stitch_hosts, /lint, /doc) spells
its path in a letter case of its own.

  slow-readers   600 connections each ask an expensive GET and take the reply
                 a few bytes a second through a small receive buffer; one the
                 server closes comes back.
  gone-readers   400 connections a second each ask an expensive GET and close
                 at once, without waiting for the reply.
  pipeliners     100 connections each send 50 expensive GETs at once and take
                 the replies a few bytes a second.
  bursts         every second 500 new connections at once, each asking
                 GET /doc and reading its reply whole.
  slow-bodies    300 connections each announce a body of 1,000 bytes and send
                 it a byte a second.
  dribblers-200  512 connections each send a request head one line a second
  dribblers-1000 and never end it, plus 200 (or 1,000) new such connections a
                 second; a closed one comes back.
  big-bodies     100 connections each announce a body of 16 MiB less a byte,
                 send all of it but the last 100 bytes and then hold; a
                 closed one comes back.

For each attack it prints the normal client's tries, the share that
succeeded (status 200 with the document summary within 5 s), its median,
99th percentile and longest time, what the attackers saw, and the program's
resident memory before and at its peak during the attack (sampled every
20 ms). It exits with 1 when an attack misses a goal: at least 99% success,
99th percentile under 200 ms, peak memory under 300 MB above the memory at
rest before the attack.

    python3 bench/http_attack.py [--korvel build/src/korvel] [--shapes 5000]
                                 [--drawing pattern|dense] [--seconds 30] [--attack NAME ...]

The program listens on port 7777; run it in a network of its own:

    unshare -rn sh -c 'ip link set lo up && python3 bench/http_attack.py'
"""
import argparse
import http.client
import json
import multiprocessing
import random
import os
import select
import selectors
import shutil
import socket
import statistics
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import http_load  # noqa: E402  (the program's start, its options and the drawing)

HOST = http_load.HOST
PORT = http_load.PORT
HOST_LINE = b"Host: %s:%d\r\n" % (HOST.encode(), PORT)

GOAL_SUCCESS = 0.99
GOAL_P99 = 0.200
GOAL_MEMORY_MB = 300.0  # above the program's memory at rest

# The reads that cost the program most, asked for in every letter case.
EXPENSIVE = ["/paths", "/intersections", "/stitch_hosts", "/lint", "/doc"]


def mixed_case(path, rng):
    return "".join(c.upper() if rng.random() < 0.5 else c for c in path)


def expensive_get(rng):
    return (b"GET %s HTTP/1.1\r\n" % mixed_case(rng.choice(EXPENSIVE), rng).encode()) + HOST_LINE + b"\r\n"


# ---- The attackers: one process, one loop over non-blocking sockets ------------------------

class Attacker:
    """One hostile connection: opened, sent its part, then kept busy by tick()
    until the server closes it, when it is opened again (at most the attack's
    open rate a second over all attackers)."""

    def __init__(self, kind):
        self.kind = kind
        self.sock = None
        self.pending = b""  # bytes still to send
        self.next_tick = 0.0
        self.lines = 0


class AttackLoop:
    def __init__(self, kind, churn_rate, stats):
        self.kind = kind
        self.rng = random.Random(7)
        self.sel = selectors.DefaultSelector()
        # A slow reader leaves the server's bytes in its small buffer: the
        # server's close shows as a hang-up, not as the end of the data.
        self.hangups = select.poll()
        self.by_fd = {}
        self.stats = stats
        self.churn_rate = churn_rate
        self.opened = 0
        self.closed_by_server = 0
        self.failed_connects = 0
        self.reply_bytes = 0

    def open(self, a):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if a.kind in ("slow-reader", "pipeliner"):
            # A small window: the server can hand the kernel little of the reply at a time.
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        s.setblocking(False)
        try:
            s.connect((HOST, PORT))
        except BlockingIOError:
            pass
        except OSError:
            self.failed_connects += 1
            s.close()
            return False
        a.sock = s
        a.lines = 0
        if a.kind == "slow-reader":
            a.pending = expensive_get(self.rng)
        elif a.kind == "pipeliner":
            a.pending = b"".join(expensive_get(self.rng) for _ in range(50))
        elif a.kind == "gone-reader":
            a.pending = expensive_get(self.rng)
        elif a.kind == "burst":
            a.pending = b"GET /doc HTTP/1.1\r\n" + HOST_LINE + b"Connection: close\r\n\r\n"
        elif a.kind == "slow-body":
            a.pending = (b"POST /shapes/line HTTP/1.1\r\n" + HOST_LINE + b"Content-Type: application/json\r\n"
                         b"Content-Length: 1000\r\n\r\n")
        elif a.kind == "dribbler":
            a.pending = b"GET /doc HTTP/1.1\r\n" + HOST_LINE
        elif a.kind == "big-body":
            size = 16 * 1024 * 1024 - 1
            a.pending = (b"POST /shapes/line HTTP/1.1\r\n" + HOST_LINE + b"Content-Type: application/json\r\n"
                         b"Content-Length: %d\r\n\r\n" % size) + b" " * (size - 100)
        a.next_tick = time.monotonic() + 1.0
        self.sel.register(s, selectors.EVENT_READ | selectors.EVENT_WRITE, a)
        if a.kind in ("slow-reader", "pipeliner"):
            self.hangups.register(s, select.POLLRDHUP | select.POLLHUP | select.POLLERR)
            self.by_fd[s.fileno()] = a
        self.opened += 1
        return True

    def drop(self, a, by_server):
        if a.sock is not None:
            try:
                self.sel.unregister(a.sock)
            except (KeyError, ValueError):
                pass
            if self.by_fd.pop(a.sock.fileno(), None) is not None:
                self.hangups.unregister(a.sock)
            a.sock.close()
            a.sock = None
        if by_server:
            self.closed_by_server += 1

    def on_event(self, a, mask):
        if mask & selectors.EVENT_WRITE and a.pending:
            try:
                n = a.sock.send(a.pending[:1 << 20])
                a.pending = a.pending[n:]
            except BlockingIOError:
                pass
            except OSError:
                self.drop(a, True)
                return
            if not a.pending:
                if a.kind == "gone-reader":
                    # Asked, and gone before the reply.
                    self.drop(a, False)
                    return
                self.sel.modify(a.sock, selectors.EVENT_READ, a)
        if mask & selectors.EVENT_READ:
            if a.kind in ("slow-reader", "pipeliner"):
                return  # read in tick(), slowly
            try:
                data = a.sock.recv(65536)
            except BlockingIOError:
                return
            except OSError:
                data = b""
            if not data:
                # A burst's connection ends with its reply: it is done, not refused.
                self.drop(a, a.kind != "burst")
            else:
                self.reply_bytes += len(data)

    def tick(self, a, now):
        if a.sock is None or now < a.next_tick:
            return
        a.next_tick = now + 1.0
        try:
            if a.kind in ("slow-reader", "pipeliner"):
                data = a.sock.recv(16)
                if not data:
                    self.drop(a, True)
                    return
                self.reply_bytes += len(data)
            elif a.kind == "dribbler" and not a.pending:
                a.sock.send(b"X-Slow-%d: %d\r\n" % (a.lines, a.lines))
                a.lines += 1
            elif a.kind == "big-body" and not a.pending:
                a.sock.send(b" ")  # a byte now and then, never the last
            elif a.kind == "slow-body" and not a.pending:
                a.sock.send(b" ")
        except BlockingIOError:
            pass
        except OSError:
            self.drop(a, True)

    def run(self, attackers, seconds, open_rate):
        """Opens the attackers at open_rate a second, reopens closed ones at
        that rate too, and adds churn_rate new dribblers a second (each new
        one replaces the oldest churned one, so the count stays bounded)."""
        end = time.monotonic() + seconds
        churned = []
        opened_budget = 0.0
        churn_budget = 0.0
        last = time.monotonic()
        while True:
            now = time.monotonic()
            if now >= end:
                break
            elapsed = now - last
            last = now
            opened_budget = min(opened_budget + elapsed * open_rate, open_rate)
            for a in attackers:
                if opened_budget < 1.0:
                    break
                if a.sock is None:
                    opened_budget -= 1.0
                    self.open(a)
            if self.churn_rate:
                churn_budget = min(churn_budget + elapsed * self.churn_rate, self.churn_rate)
                while churn_budget >= 1.0:
                    churn_budget -= 1.0
                    a = Attacker("dribbler")
                    if self.open(a):
                        churned.append(a)
                    if len(churned) > 2000:
                        old = churned.pop(0)
                        self.drop(old, False)
            for key, mask in self.sel.select(timeout=0.005):
                if key.data.sock is not None:
                    self.on_event(key.data, mask)
            for fd, _ in self.hangups.poll(0):
                if fd in self.by_fd:
                    self.drop(self.by_fd[fd], True)
            for a in attackers:
                self.tick(a, now)
            for a in churned:
                self.tick(a, now)
        for a in attackers + churned:
            self.drop(a, False)
        self.stats.update(opened=self.opened, closed_by_server=self.closed_by_server,
                          failed_connects=self.failed_connects, reply_bytes=self.reply_bytes)


ATTACKS = {
    # name: (attacker kind, count, open rate per second, churn per second)
    "slow-readers": ("slow-reader", 600, 200, 0),
    "dribblers-200": ("dribbler", 512, 500, 200),
    "dribblers-1000": ("dribbler", 512, 500, 1000),
    "big-bodies": ("big-body", 100, 100, 0),
    "gone-readers": ("gone-reader", 400, 400, 0),
    "pipeliners": ("pipeliner", 100, 100, 0),
    "bursts": ("burst", 500, 500, 0),
    "slow-bodies": ("slow-body", 300, 300, 0),
}


def attack_process(name, seconds, stats):
    kind, count, rate, churn = ATTACKS[name]
    loop = AttackLoop(kind, churn, stats)
    loop.run([Attacker(kind) for _ in range(count)], seconds, rate)


# ---- The normal client and the memory probe ------------------------------------------------

def normal_client(stop, results):
    """GET /doc on a new connection every 200 ms; each try is (ok, seconds, what failed)."""
    next_at = time.monotonic()
    while not stop.is_set():
        start = time.perf_counter()
        ok, why = False, ""
        try:
            conn = http.client.HTTPConnection(HOST, PORT, timeout=5)
            conn.request("GET", "/doc")
            r = conn.getresponse()
            body = r.read()
            conn.close()
            ok = r.status == 200 and "shapeCount" in json.loads(body)
            why = "" if ok else "status %d" % r.status
        except (OSError, http.client.HTTPException, ValueError) as e:
            why = type(e).__name__
        results.append((ok, time.perf_counter() - start, why))
        next_at += 0.2
        stop.wait(max(0.0, next_at - time.monotonic()))


def resident_mb(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return 0.0


def memory_probe(pid, stop, peak):
    while not stop.is_set():
        peak[0] = max(peak[0], resident_mb(pid))
        stop.wait(0.02)


def run_attack(name, seconds, pid):
    before = resident_mb(pid)
    manager_stats = multiprocessing.Manager().dict()
    attackers = multiprocessing.Process(target=attack_process, args=(name, seconds, manager_stats))
    stop = threading.Event()
    results = []
    peak = [before]
    probe = threading.Thread(target=memory_probe, args=(pid, stop, peak))
    client = threading.Thread(target=normal_client, args=(stop, results))
    probe.start()
    attackers.start()
    time.sleep(1.0)  # the attack is under way before the first try
    client.start()
    attackers.join(seconds + 60)
    stop.set()
    client.join()
    probe.join()
    if attackers.is_alive():
        attackers.kill()
    # A moment for the server to close what the attackers left.
    time.sleep(1.0)
    return results, before, peak[0], dict(manager_stats)


def report(name, results, before, peak, stats):
    tries = len(results)
    ok = sum(1 for r in results if r[0])
    times = [r[1] for r in results]
    share = ok / tries if tries else 0.0
    p99 = http_load.percentile(times, 99) if times else float("nan")
    failures = {}
    for r in results:
        if not r[0]:
            failures[r[2]] = failures.get(r[2], 0) + 1
    print("%s:" % name)
    print("  normal client: %d of %d succeeded (%.1f%%); median %s, 99th percentile %s, longest %s%s"
          % (ok, tries, 100.0 * share, http_load.ms(statistics.median(times)) if times else "-",
             http_load.ms(p99), http_load.ms(max(times)) if times else "-",
             ("; failures: " + ", ".join("%s %d" % kv for kv in sorted(failures.items()))) if failures else ""))
    print("  attackers: %d connections opened, %d closed by the server, %d refused at connect, %.1f MB of replies read"
          % (stats.get("opened", 0), stats.get("closed_by_server", 0), stats.get("failed_connects", 0),
             stats.get("reply_bytes", 0) / 1e6))
    print("  program memory: %.0f MB before, peak %.0f MB (%.0f MB above)" % (before, peak, peak - before))
    missed = []
    if share < GOAL_SUCCESS:
        missed.append("success under 99%")
    if not (p99 < GOAL_P99):
        missed.append("99th percentile not under 200 ms")
    if peak - before >= GOAL_MEMORY_MB:
        missed.append("memory not under 300 MB above rest")
    print("  " + ("PASS" if not missed else "FAIL: " + "; ".join(missed)))
    return not missed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--korvel", default=os.path.join(http_load.ROOT, "build", "src", "korvel"))
    parser.add_argument("--bench", default=os.path.join(http_load.ROOT, "build", "bench", "korvel_bench"),
                        help="the benchmark executable that writes the pattern drawing")
    parser.add_argument("--project", help="a project file to load instead of the pattern drawing")
    parser.add_argument("--shapes", type=int, default=5000, help="shapes of the drawing")
    parser.add_argument("--drawing", choices=sorted(http_load.SHEETS), default="pattern",
                        help="the crafter's pattern or the dense drawing of crossing shapes")
    parser.add_argument("--seconds", type=float, default=30.0, help="length of each attack")
    parser.add_argument("--attack", action="append", choices=sorted(ATTACKS),
                        help="run only this attack (may be given more than once)")
    args = parser.parse_args()

    if not os.access(args.korvel, os.X_OK):
        raise SystemExit("no program at %s (build first)" % args.korvel)
    if http_load.port_in_use():
        raise SystemExit("port %d is in use: close the program that holds it" % PORT)
    home = tempfile.mkdtemp(prefix="korvel-attack-")
    proc = None
    passed = True
    try:
        http_load.write_options(home)
        project = args.project
        if not project:
            project = os.path.join(home, "attack.kvc")
            if not os.access(args.bench, os.X_OK):
                raise SystemExit("no benchmark executable at %s (build first)" % args.bench)
            http_load.make_project(args.bench, project, args.shapes, args.drawing)
        proc = http_load.start_program(args.korvel, project, home, False)
        doc = http_load.wait_for_document(proc)
        conn = http.client.HTTPConnection(HOST, PORT, timeout=60)
        start = time.perf_counter()
        conn.request("GET", "/paths")
        paths = conn.getresponse().read()
        paths_time = time.perf_counter() - start
        conn.close()
        print("drawing: %d shapes; GET /paths %.1f MB in %s; %d cores, load average %s"
              % (doc["shapeCount"], len(paths) / 1e6, http_load.ms(paths_time), os.cpu_count(),
                 " ".join("%.1f" % x for x in os.getloadavg())))
        for name in args.attack or list(ATTACKS):
            if proc.poll() is not None:
                raise SystemExit("the program ended (exit %s)" % proc.returncode)
            results, before, peak, stats = run_attack(name, args.seconds, proc.pid)
            passed = report(name, results, before, peak, stats) and passed
        print("\n" + ("PASS" if passed else "FAIL"))
    finally:
        http_load.stop_program(proc)
        shutil.rmtree(home, ignore_errors=True)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
