#!/usr/bin/env python3
"""Load test of the local HTTP control interface on a large drawing.

Starts the program itself (offscreen, or under xvfb-run with --xvfb) with HOME
in a temporary folder, the interface switched on and a project of about 5,000
shapes, then:

1. idle and slow clients: opens 200 idle connections and 8 clients that send
   one header line every 2 s, and times GET /doc from a new client before and
   while they are there (the delay they cause);
2. GET /paths of the whole drawing, one request at a time;
3. the load: 10,000 mixed requests (GET /doc, GET /paths, POST /shapes/line,
   POST /undo) from 8 concurrent clients on kept-alive connections, plus a 9th
   client that pauses between its requests for longer than the server's
   keep-alive time-out, each client a process of its own (--client-threads:
   threads of this interpreter, whose own checks of the lists then take turns
   and bound the load). Every reply is checked; at the end the shape count
   must equal the start's plus the lines added minus the steps undone.

Prints counts, errors, median and 99th percentile per route, and exits with 1
when any request failed, any reply was wrong, or the load took 60 s or more.

The project is the benchmarks' pattern drawing (bench/PatternFixture: pieces
with outlines of lines, arcs and Bezier curves, details, labels and linked
rows of stitching holes on four layers) or, with --drawing dense, its dense
drawing (lines, arcs, curves and circles strewn over 400 x 300 mm, crossing
everywhere; the lines posted then land on that sheet), written by
korvel_bench --write-pattern, or comes from --project. Python 3 standard
library only.

    python3 bench/http_load.py [--korvel build/src/korvel] [--project FILE] [--drawing dense]

The program listens on port 7777. On a machine where other programs may use
that port, run the script in a network of its own:

    unshare -rn sh -c 'ip link set lo up && python3 bench/http_load.py'
"""
import argparse
import http.client
import json
import math
import os
import random
import re
import select
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

PORT = 7777
HOST = "127.0.0.1"
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


# ---- The drawing -----------------------------------------------------------------------

def make_project(bench, path, shapes, drawing):
    """One of the benchmarks' drawings (bench/PatternFixture), written by korvel_bench."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    subprocess.run([bench, "--write-pattern=" + path, "--pattern-shapes=%d" % shapes, "--drawing=" + drawing],
                   env=env, check=True, stdout=subprocess.DEVNULL)


# ---- The program ---------------------------------------------------------------------------

def source_constant(relative, name):
    with open(os.path.join(ROOT, relative), encoding="utf-8") as f:
        m = re.search(name + r'\s*=\s*"([^"]+)"', f.read())
    return m.group(1) if m else ""


def app_version():
    return source_constant("src/settings/uOptions.h", "kAppVersion")


def write_options(home):
    os.makedirs(os.path.join(home, "korvel"), exist_ok=True)
    with open(os.path.join(home, "korvel", "kv_options.ini"), "w") as f:
        # No licence question, release notes, demo project or picture download at start.
        f.write("[MCP]\nEnableServer=1\n"
                "[Version]\nAppVersion=%s\nLastLicVer=%s\n"
                "[Demo]\nLoadAtStartup=0\n"
                "[LeatherSim]\nChoiseMade=1\nAutoDownload=0\n"
                "[AutoSave]\nUseAutoSave=0\n"
                % (app_version(), source_constant("src/mainwindow/uDocumentTexts.h", "kLicenseVersion")))


def port_in_use():
    with socket.socket() as s:
        return s.connect_ex((HOST, PORT)) == 0


def start_program(korvel, project, home, xvfb):
    env = dict(os.environ, HOME=home)
    command = [korvel, project]
    if xvfb:
        command = ["xvfb-run", "-a"] + command
    else:
        env["QT_QPA_PLATFORM"] = "offscreen"
    return subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)


def stop_program(proc):
    """Ends the program (and xvfb-run, when it runs under it), at last by force."""
    if proc is None or proc.poll() is not None:
        return
    os.killpg(proc.pid, signal.SIGTERM)
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)


def get_json(path, timeout=60):
    conn = http.client.HTTPConnection(HOST, PORT, timeout=timeout)
    try:
        conn.request("GET", path)
        r = conn.getresponse()
        return r.status, json.loads(r.read())
    finally:
        conn.close()


def wait_for_document(proc, seconds=300):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if proc.poll() is not None:
            raise SystemExit("the program ended during start-up (exit %s)" % proc.returncode)
        try:
            status, doc = get_json("/doc", timeout=10)
            if status == 200:
                return doc
        except (OSError, http.client.HTTPException, ValueError):
            pass
        time.sleep(0.2)
    raise SystemExit("the interface did not answer within %d s" % seconds)


# ---- Measuring ------------------------------------------------------------------------------

def percentile(values, p):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(math.ceil(p / 100.0 * len(ordered))) - 1)]


def ms(seconds):
    return "%.1f ms" % (seconds * 1000.0)


def timed_doc_requests(count, failures):
    """Times GET /doc from a new client; a request that fails or is not
    answered within 60 s is counted in failures[0] with the time it took."""
    times = []
    for _ in range(count):
        start = time.perf_counter()
        try:
            status, doc = get_json("/doc")
            ok = status == 200 and "shapeCount" in doc
        except (OSError, http.client.HTTPException, ValueError):
            ok = False
        times.append(time.perf_counter() - start)
        if not ok:
            failures[0] += 1
    return times


def idle_and_slow_clients(samples, idle_count=200, slow_count=8):
    """GET /doc from a new client, alone and then with idle and dribbling connections open."""
    failures = [0]
    before = timed_doc_requests(samples, failures)
    idle = []
    for _ in range(idle_count):
        s = socket.create_connection((HOST, PORT))
        idle.append(s)
    stop = threading.Event()
    cut_off = [0]

    def dribbler():
        while not stop.is_set():
            try:
                s = socket.create_connection((HOST, PORT), timeout=30)
                s.sendall(b"GET /doc HTTP/1.1\r\nHost: %s:%d\r\n" % (HOST.encode(), PORT))
                line = 0
                while not stop.wait(2.0):
                    s.sendall(b"X-Slow-%d: %d\r\n" % (line, line))
                    line += 1
                s.close()
            except OSError:
                cut_off[0] += 1  # the server ended the request; start again

    slow = [threading.Thread(target=dribbler, daemon=True) for _ in range(slow_count)]
    for t in slow:
        t.start()
    time.sleep(1.0)
    during = timed_doc_requests(samples, failures)
    time.sleep(2.5)  # every dribbler has sent a further line
    during += timed_doc_requests(samples, failures)
    stop.set()
    for s in idle:
        s.close()
    for t in slow:
        t.join(timeout=5)
    return before, during, cut_off[0], failures[0]


def paths_requests(count, expected):
    times = []
    size = 0
    for _ in range(count):
        start = time.perf_counter()
        conn = http.client.HTTPConnection(HOST, PORT, timeout=60)
        conn.request("GET", "/paths")
        r = conn.getresponse()
        body = r.read()
        times.append(time.perf_counter() - start)
        conn.close()
        reply = json.loads(body)
        if r.status != 200 or reply["count"] != expected or len(reply["paths"]) != expected:
            raise SystemExit("GET /paths gave a wrong reply (status %s)" % r.status)
        size = len(body)
    return times, size


class Client:
    """One client on one kept-alive connection. Before reusing the connection
    after a pause it looks whether the server has closed it meanwhile (as
    careful clients do) and then opens a new one; a request once sent is never
    repeated."""

    def __init__(self):
        self.conn = http.client.HTTPConnection(HOST, PORT, timeout=60)
        self.reconnects = 0

    def _closed_by_server(self):
        sock = self.conn.sock
        if sock is None:
            return False
        readable, _, _ = select.select([sock], [], [], 0)
        if not readable:
            return False
        try:
            return sock.recv(1, socket.MSG_PEEK) == b""
        except OSError:
            return True

    def request(self, method, path, body=None):
        if self._closed_by_server():
            self.conn.close()
            self.reconnects += 1
        headers = {"Content-Type": "application/json"} if body is not None else {}
        self.conn.request(method, path, body=body, headers=headers)
        r = self.conn.getresponse()
        return r.status, r.read()

    def close(self):
        self.conn.close()


MIX = [("GET /doc", 30), ("GET /paths", 3), ("POST /shapes/line", 42), ("POST /undo", 25)]


def check_reply(route, status, body):
    """The reply's meaning, or raises ValueError naming what is wrong."""
    if status != 200:
        raise ValueError("status %d: %s" % (status, body[:200]))
    if route == "GET /paths":
        # Parsing every reply of several megabytes would make this script the
        # bottleneck: the frame and the entry count are checked on each, the
        # whole text on one in ten.
        tail = body.rfind(b'],"count":')
        count = body[tail + 10:-1] if tail >= 0 and body.endswith(b"}") else b""
        if not body.startswith(b'{"paths":[') or not count.isdigit() or body.count(b'{"id":') != int(count):
            raise ValueError("shape list is not whole")
        if random.random() < 0.1:
            reply = json.loads(body)
            if len(reply["paths"]) != reply["count"]:
                raise ValueError("shape list count differs")
        return None
    reply = json.loads(body)
    if route == "GET /doc":
        if not isinstance(reply.get("shapeCount"), int) or reply.get("bbox") is None:
            raise ValueError("document summary: %s" % reply)
        return None
    if route == "POST /shapes/line":
        if reply.get("ok") is not True or not isinstance(reply.get("id"), int):
            raise ValueError("line not created: %s" % reply)
        return "added"
    if route == "POST /undo":
        if reply.get("ok") is not True or not isinstance(reply.get("undone"), bool):
            raise ValueError("undo: %s" % reply)
        return "undone" if reply["undone"] else None
    raise ValueError("unknown route")


# Where the posted lines start: over the pattern's sheet, or the dense drawing's.
SHEETS = {"pattern": (1300, 800), "dense": (400, 300)}


def send_one(client, rng, sheet):
    """One request of the mix, sent and checked: (route, seconds, effect) or,
    when it failed, (route, None, error text) with the connection closed."""
    route = rng.choices([r for r, _ in MIX], weights=[w for _, w in MIX])[0]
    method, path = route.split(" ", 1)
    body = None
    if route == "POST /shapes/line":
        x, y = rng.uniform(0, sheet[0]), rng.uniform(0, sheet[1])
        body = json.dumps({"x1": x, "y1": y, "x2": x + rng.uniform(-30, 30), "y2": y + rng.uniform(-30, 30)})
    start = time.perf_counter()
    try:
        status, reply = client.request(method, path, body)
        elapsed = time.perf_counter() - start
        return route, elapsed, check_reply(route, status, reply)
    except (OSError, http.client.HTTPException, ValueError) as e:
        client.close()
        return route, None, "%s: %s: %s" % (route, type(e).__name__, e)


def run_load(total, clients, pause, seed=1, sheet=SHEETS["pattern"], processes=False):
    if processes:
        return run_load_in_processes(total, clients, pause, seed, sheet)
    budget = [total]
    lock = threading.Lock()
    results = {route: [] for route, _ in MIX}
    errors = []
    effects = {"added": 0, "undone": 0}
    reconnects = [0]
    stop_pauser = threading.Event()

    def take():
        with lock:
            if budget[0] <= 0:
                return False
            budget[0] -= 1
            return True

    def one(client, rng):
        route, elapsed, outcome = send_one(client, rng, sheet)
        with lock:
            if elapsed is None:
                errors.append(outcome)
                return
            results[route].append(elapsed)
            if outcome:
                effects[outcome] += 1

    def busy(index):
        rng = random.Random(seed * 1000 + index)
        client = Client()
        while take():
            one(client, rng)
        with lock:
            reconnects[0] += client.reconnects
        client.close()

    def pauser():
        rng = random.Random(seed * 1000 + 999)
        client = Client()
        while not stop_pauser.wait(pause) and take():
            one(client, rng)
        with lock:
            reconnects[0] += client.reconnects
        client.close()

    start = time.perf_counter()
    threads = [threading.Thread(target=busy, args=(i,)) for i in range(clients)]
    slow = threading.Thread(target=pauser)
    for t in threads + [slow]:
        t.start()
    for t in threads:
        t.join()
    stop_pauser.set()
    slow.join()
    return time.perf_counter() - start, results, errors, effects, reconnects[0]


def client_process(index, pausing, budget, stop, pause, seed, sheet, out):
    """One client of run_load_in_processes: the same requests, checks and
    tallies as a thread of run_load, sent from a process of its own."""
    rng = random.Random(seed * 1000 + (999 if pausing else index))
    client = Client()
    results = {route: [] for route, _ in MIX}
    errors = []
    effects = {"added": 0, "undone": 0}

    def take():
        with budget.get_lock():
            if budget.value <= 0:
                return False
            budget.value -= 1
            return True

    while True:
        if pausing and stop.wait(pause):
            break
        if not take():
            break
        route, elapsed, outcome = send_one(client, rng, sheet)
        if elapsed is None:
            errors.append(outcome)
            continue
        results[route].append(elapsed)
        if outcome:
            effects[outcome] += 1
    client.close()
    out.put((results, errors, effects, client.reconnects))


def run_load_in_processes(total, clients, pause, seed, sheet):
    """run_load with each client in a process of its own, so that the clients'
    own work (reading and checking shape lists of megabytes) runs in parallel,
    as that of separate agents would, rather than in turn under one
    interpreter's lock."""
    import multiprocessing
    ctx = multiprocessing.get_context("fork")
    budget = ctx.Value("l", total)
    stop = ctx.Event()
    out = ctx.Queue()
    start = time.perf_counter()
    busy = [ctx.Process(target=client_process, args=(i, False, budget, stop, pause, seed, sheet, out))
            for i in range(clients)]
    slow = ctx.Process(target=client_process, args=(clients, True, budget, stop, pause, seed, sheet, out))
    for p in busy + [slow]:
        p.start()
    gathered = [out.get() for _ in busy]
    elapsed = time.perf_counter() - start
    stop.set()
    gathered.append(out.get())
    for p in busy + [slow]:
        p.join()
    results = {route: [] for route, _ in MIX}
    errors = []
    effects = {"added": 0, "undone": 0}
    reconnects = 0
    for r, e, f, n in gathered:
        for route in results:
            results[route] += r[route]
        errors += e
        effects["added"] += f["added"]
        effects["undone"] += f["undone"]
        reconnects += n
    return elapsed, results, errors, effects, reconnects


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--korvel", default=os.path.join(ROOT, "build", "src", "korvel"))
    parser.add_argument("--bench", default=os.path.join(ROOT, "build", "bench", "korvel_bench"),
                        help="the benchmark executable that writes the pattern drawing")
    parser.add_argument("--project", help="a project file to load instead of the pattern drawing")
    parser.add_argument("--shapes", type=int, default=5000, help="shapes of the drawing")
    parser.add_argument("--drawing", choices=sorted(SHEETS), default="pattern",
                        help="the crafter's pattern or the dense drawing of crossing shapes")
    parser.add_argument("--requests", type=int, default=10000)
    parser.add_argument("--clients", type=int, default=8)
    # The server states 5 s and keeps an idle connection a second longer, so
    # that a client reusing it at the stated time is served; a pause of 7 s
    # finds it closed, never closing.
    parser.add_argument("--pause", type=float, default=7.0,
                        help="the 9th client's pause in seconds (longer than the server keeps an idle connection)")
    parser.add_argument("--samples", type=int, default=20,
                        help="GET /doc and GET /paths requests timed one at a time in the first two parts")
    parser.add_argument("--xvfb", action="store_true", help="run under xvfb-run instead of offscreen")
    # Each client is a process of its own: threads of one interpreter take
    # turns reading and checking the shape lists, which on a large drawing
    # limits the load more than the program does.
    parser.add_argument("--client-threads", dest="client_processes", action="store_false",
                        help="run the clients as threads of this one interpreter instead of processes")
    parser.add_argument("--client-processes", dest="client_processes", action="store_true",
                        help=argparse.SUPPRESS)
    parser.set_defaults(client_processes=True)
    args = parser.parse_args()

    if not os.access(args.korvel, os.X_OK):
        raise SystemExit("no program at %s (build first)" % args.korvel)
    if port_in_use():
        raise SystemExit("port %d is in use: close the program that holds it" % PORT)
    home = tempfile.mkdtemp(prefix="korvel-load-")
    proc = None
    failed = False
    try:
        write_options(home)
        project = args.project
        if not project:
            project = os.path.join(home, "load.kvc")
            if not os.access(args.bench, os.X_OK):
                raise SystemExit("no benchmark executable at %s (build first)" % args.bench)
            make_project(args.bench, project, args.shapes, args.drawing)
            if args.drawing == "dense":
                print("drawing: the benchmarks' dense drawing of %d shapes (lines, arcs, Bezier curves and circles "
                      "crossing everywhere)" % args.shapes)
            else:
                print("drawing: the benchmarks' pattern of %d shapes (outlines of lines, arcs and Bezier curves, "
                      "details, labels, linked holes)" % args.shapes)
        started = time.perf_counter()
        proc = start_program(args.korvel, project, home, args.xvfb)
        doc = wait_for_document(proc)
        count = doc["shapeCount"]
        print("program answering after %.2f s with %d shapes on %d layers (%d cores)"
              % (time.perf_counter() - started, count, doc["layerCount"], os.cpu_count()))
        # Loading may turn a shape into several (an ellipse that is no circle into its quarters).
        if not args.project and count < args.shapes:
            raise SystemExit("the program loaded %d of %d shapes" % (count, args.shapes))

        before, during, cut, unanswered = idle_and_slow_clients(args.samples)
        delay = statistics.median(during) - statistics.median(before)
        print("\nidle and slow clients: GET /doc from a new client")
        print("  alone:                               median %s, max %s" % (ms(statistics.median(before)),
                                                                            ms(max(before))))
        print("  with 200 idle + 8 dribbling clients: median %s, max %s (delay %s; dribbling requests cut off: %d)"
              % (ms(statistics.median(during)), ms(max(during)), ms(delay), cut))
        if unanswered:
            print("  FAIL: %d requests failed or went unanswered for 60 s" % unanswered)
            failed = True
        if max(during) - statistics.median(before) > 0.050:
            print("  FAIL: a request waited more than 50 ms longer than alone")
            failed = True

        times, size = paths_requests(args.samples, count)
        print("\nGET /paths (%d shapes, %.1f MB): median %s, 99th percentile %s"
              % (count, size / 1e6, ms(statistics.median(times)), ms(percentile(times, 99))))

        print("\nload: %d requests from %d clients and one that pauses %.1f s between requests%s"
              % (args.requests, args.clients, args.pause,
                 " (each client a process)" if args.client_processes else ""))
        elapsed, results, errors, effects, reconnects = run_load(args.requests, args.clients, args.pause,
                                                                 sheet=SHEETS[args.drawing],
                                                                 processes=args.client_processes)
        answered = sum(len(v) for v in results.values())
        everything = [t for v in results.values() for t in v]
        for route, _ in MIX:
            v = results[route]
            if v:
                print("  %-18s %6d  median %9s  99th %9s  max %9s"
                      % (route, len(v), ms(statistics.median(v)), ms(percentile(v, 99)), ms(max(v))))
        print("  %-18s %6d  median %9s  99th %9s  max %9s"
              % ("all", answered, ms(statistics.median(everything)), ms(percentile(everything, 99)),
                 ms(max(everything))))
        print("  answered %d of %d, errors %d, in %.1f s; connections reopened after the server closed them "
              "idle: %d" % (answered, args.requests, len(errors), elapsed, reconnects))
        for e in errors[:10]:
            print("    " + e)

        status, final = get_json("/doc")
        expected = count + effects["added"] - effects["undone"]
        print("  shapes: %d at the start + %d added - %d undone = %d expected, %d in the drawing"
              % (count, effects["added"], effects["undone"], expected, final["shapeCount"]))
        if errors or answered != args.requests or final["shapeCount"] != expected or elapsed >= 60.0:
            failed = True
        print("\n" + ("FAIL" if failed else "PASS"))
    finally:
        stop_program(proc)
        shutil.rmtree(home, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
