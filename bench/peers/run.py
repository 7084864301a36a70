#!/usr/bin/env python3
"""The same small loops in the host's script language, Tcl, Lua and Python, side by side.

Each program is run as a whole process, once with its iteration count and once with a
count of 0 (the "empty run": start-up, loading the table, building input vectors). The
CPU time (user + system) of the empty run is taken from that of the full run and the
rest divided by the number of iterations. Languages take turns in a different order
each round, so that a slow patch of the machine does not fall on one language only.

Python 3 standard library only. See bench/README.md, "Side by side with other languages".
"""

import argparse
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent

LANGS = ["host", "tcl", "lua", "python"]
EXT = {"host": "txt", "tcl": "tcl", "lua": "lua", "python": "py"}

# Statements the host may run for one command line (Limits::steps); a loop whose
# scaled count would pass it is cut down to stay below.
HOST_STEP_BUDGET = 45_000_000


class Loop:
    def __init__(self, name, what, unit, counts, host_steps, expect, baseline=None):
        self.name = name
        self.what = what
        self.unit = unit  # iterations per count: the programs take a count of repetitions
        self.counts = counts  # language -> count at scale 1; a language not named has no program
        self.host_steps = host_steps  # host statements per count, loop steps included
        self.expect = expect  # count -> the line the program prints last
        self.baseline = baseline  # loops without peers: compared with this loop's host time


LOOPS = [
    Loop("while", "while loop: let i = i + 1", 1,
         {"host": 20_000_000, "tcl": 30_000_000, "lua": 100_000_000, "python": 20_000_000},
         2, lambda n: str(n)),
    Loop("concat", "let s = 'item' & i in a counting loop", 1,
         {"host": 5_000_000, "tcl": 5_000_000, "lua": 5_000_000, "python": 8_000_000},
         2, lambda n: str(len("item%d" % n) if n else 0)),
    Loop("append", "let s = s & 'x' to 100,000 characters (per append)", 100_000,
         {"host": 100, "tcl": 200, "lua": 1, "python": 200},
         200_001, lambda n: "100000" if n else "0"),
    Loop("call", "table script call: on_run_complete 1", 1,
         {"host": 5_000_000, "tcl": 5_000_000, "lua": 40_000_000, "python": 20_000_000},
         2, lambda n: str(n)),
    Loop("execute", "Execute callee.txt 1 (a sandbox script file)", 1,
         {"host": 3_000_000}, 2, lambda n: str(n), baseline="call"),
    Loop("userfunc", "let y = Ident(i), a user function run from a sandbox file", 1,
         {"host": 2_000_000}, 4, lambda n: str(n), baseline="call"),
    Loop("vector", "let w = v*2+1 on 1,000,000 numbers (per element)", 1_000_000,
         {"host": 200, "python": 600},
         2, lambda n: "1000000" if n else "1"),
    Loop("index", "let t = v[i] on a 10,000-element text vector (per read)", 10_000,
         {"host": 1_000, "tcl": 1_500, "lua": 10_000, "python": 2_000},
         20_001, lambda n: "3" if n else "0"),
]
BY_NAME = {loop.name: loop for loop in LOOPS}


# ---------------------------------------------------------------- set-up

def note(text):
    """Progress goes to stderr; stdout holds only the table."""
    print(text, file=sys.stderr, flush=True)


def peer_python():
    """Debian's Python (which has python3-numpy) when there is one, else this one."""
    return "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else sys.executable


def has_numpy(python):
    return subprocess.run([python, "-c", "import numpy"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def missing_packages(python):
    missing = []
    if not shutil.which("tclsh"):
        missing.append("tcl")
    if not shutil.which("lua5.4"):
        missing.append("lua5.4")
    if not has_numpy(python):
        missing.append("python3-numpy")
    return missing


def install(packages):
    """Installs Debian packages with apt-get, as root or through sudo; False when it cannot."""
    if os.geteuid() == 0:
        prefix = []
    elif shutil.which("sudo"):
        prefix = ["sudo"]
    else:
        note("cannot install %s: not root and no sudo" % " ".join(packages))
        return False
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    for cmd in (prefix + ["apt-get", "update"],
                prefix + ["apt-get", "install", "-y", "--no-install-recommends"] + packages):
        note("+ " + " ".join(cmd))
        if subprocess.run(cmd, env=env, stdout=sys.stderr).returncode != 0:
            note("failed: " + " ".join(cmd))
            return False
    return True


def tcl_version():
    r = subprocess.run(["tclsh"], input="puts [info patchlevel]\n", stdout=subprocess.PIPE, text=True)
    return "Tcl " + r.stdout.strip()


def version(cmd):
    try:
        r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=30)
        return r.stdout.strip().splitlines()[0] if r.stdout.strip() else "?"
    except OSError:
        return "?"


# ---------------------------------------------------------------- running

class Runner:
    def __init__(self, host, python, workdir):
        self.host = host
        self.python = python
        self.workdir = Path(workdir)
        # Every host program and its helpers go into the sandbox of every scenario, so the
        # empty and the full run read the same files.
        self.sandbox = {p.name: p.read_text() for p in sorted((HERE / "host").glob("*.txt"))}

    def command(self, lang, loop, count):
        src = HERE / lang / ("%s.%s" % (loop.name, EXT[lang]))
        if lang == "host":
            scenario = self.workdir / ("%s-%d.json" % (loop.name, count))
            if not scenario.exists():
                scenario.write_text(json.dumps({
                    "description": "bench/peers: %s, count %d" % (loop.name, count),
                    "files": self.sandbox,
                    "run": ["Execute %s %d" % (src.name, count)],
                }))
            return [str(self.host), "run", str(scenario)]
        if lang == "tcl":
            return ["tclsh", str(src), str(count)]
        if lang == "lua":
            return ["lua5.4", str(src), str(count)]
        return [self.python, str(src), str(count)]

    def run(self, lang, loop, count):
        """Runs one program; gives its CPU time in seconds and wall time. Raises on a wrong result."""
        cmd = self.command(lang, loop, count)
        out_path, err_path = self.workdir / "stdout", self.workdir / "stderr"
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            start = time.perf_counter()
            proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
            _, status, usage = os.wait4(proc.pid, 0)
            wall = time.perf_counter() - start
            proc.returncode = os.waitstatus_to_exitcode(status)
        cpu = usage.ru_utime + usage.ru_stime
        self.check(lang, loop, count, cmd, proc.returncode, out_path.read_text(errors="replace"),
                   err_path.read_text(errors="replace"))
        return cpu, wall

    @staticmethod
    def check(lang, loop, count, cmd, code, out, err):
        want = loop.expect(count)
        if lang == "host":
            try:
                record = json.loads(out)
            except ValueError:
                record = None
            problem = None
            if record is None:
                problem = "no record on stdout"
            elif record.get("errors"):
                problem = "errors: %s" % json.dumps(record["errors"])
            elif not record.get("echo") or record["echo"][-1] != want:
                problem = "echo %s, expected last line %r" % (json.dumps(record.get("echo")), want)
            elif code != 0:
                problem = "exit status %d" % code
        else:
            lines = out.strip().splitlines()
            problem = None
            if code != 0:
                problem = "exit status %d" % code
            elif not lines or lines[-1].strip() != want:
                problem = "printed %r, expected %r" % (out.strip()[-200:], want)
        if problem:
            raise RuntimeError("%s %s (count %d) went wrong: %s\n  command: %s\n  stderr: %s"
                               % (lang, loop.name, count, problem, " ".join(cmd), err.strip()[-500:]))


# ---------------------------------------------------------------- results

def summarize(values):
    return {"median": statistics.median(values), "min": min(values)} if values else None


def fmt(x, width=9):
    if x is None:
        return "-".rjust(width)
    if abs(x) >= 100:
        s = "%.0f" % x
    elif abs(x) >= 10:
        s = "%.1f" % x
    else:
        s = "%.2f" % x
    return s.rjust(width)


def pair(s, width=9):
    return (fmt(s["median"], width) + " " + fmt(s["min"], width)) if s else ("-".rjust(width) + " " + "-".rjust(width))


def ratio(a, b):
    if not a or not b or b["median"] <= 0 or b["min"] <= 0:
        return None
    return {"median": a["median"] / b["median"], "min": a["min"] / b["min"]}


def render(results, meta):
    langs = meta["languages"]
    loops = [BY_NAME[n] for n in meta["loops"]]
    lines = []
    lines.append("Host %s; rounds %d, scale %g; CPU time (user+sys) of whole processes, less the empty run"
                 % (meta["host"], meta["rounds"], meta["scale"]))
    lines.append("Peers: %s" % "; ".join("%s %s" % (k, v) for k, v in meta["versions"].items()))
    m = meta["machine"]
    lines.append("%d CPUs; load average %.2f at the start, %.2f at the end (other work inflates CPU times too)"
                 % (m["cpus"], m["load_average_start"], m["load_average_end"]))
    lines.append("")
    lines.append("ns per iteration, median and min over rounds")
    head = "%-9s %13s" % ("loop", "iterations")
    for lang in langs:
        head += "  " + ("%s med" % lang).rjust(9) + " " + "min".rjust(9)
    lines.append(head)
    for loop in loops:
        r = results[loop.name]
        row = "%-9s %13s" % (loop.name, "{:,}".format(r["host"]["iterations"]) if "host" in r else "-")
        for lang in langs:
            row += "  " + pair(r[lang]["ns"] if lang in r else None)
        lines.append(row)
    lines.append("")
    lines.append("host time / peer time (execute, userfunc: / host time of call), median and min")
    head = "%-9s" % "loop"
    peers = [l for l in langs if l != "host"]
    for lang in peers + ["call"]:
        head += "  " + ("/%s med" % lang).rjust(11) + " " + "min".rjust(7)
    lines.append(head)
    for loop in loops:
        r = results[loop.name]
        row = "%-9s" % loop.name
        for lang in peers + ["call"]:
            q = r.get("ratios", {}).get(lang)
            row += "  " + (fmt(q["median"], 11) + " " + fmt(q["min"], 7) if q else "-".rjust(11) + " " + "-".rjust(7))
        lines.append(row)
    notes = [n for loop in loops for n in results[loop.name].get("notes", [])]
    if notes:
        lines.append("")
        lines.extend("note: " + n for n in notes)
    lines.append("")
    lines.append("Loops:")
    for loop in loops:
        lines.append("  %-9s %s" % (loop.name, loop.what))
    return "\n".join(lines)


# ---------------------------------------------------------------- main

def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--host", default=str(REPO / "build" / "bin" / "veldrane-host"),
                    help="the veldrane-host to measure (default: build/bin/veldrane-host)")
    ap.add_argument("--rounds", type=int, default=5, help="rounds of every program (default 5)")
    ap.add_argument("--only", help="comma-separated loops: " + ",".join(BY_NAME))
    ap.add_argument("--scale", type=float, default=1.0,
                    help="multiplies every iteration count (0.1 for a quick run)")
    ap.add_argument("--json", help="also write the results to this file")
    ap.add_argument("--no-install", action="store_true",
                    help="do not apt-get missing peers; their columns stay empty")
    args = ap.parse_args()

    host = Path(args.host)
    if not os.access(host, os.X_OK):
        sys.exit("no host at %s: build it with `cmake --build build --target veldrane-host`, or pass --host" % host)
    if args.rounds < 1 or args.scale <= 0:
        sys.exit("--rounds must be at least 1 and --scale above 0")

    names = list(BY_NAME) if not args.only else [n.strip() for n in args.only.split(",") if n.strip()]
    unknown = [n for n in names if n not in BY_NAME]
    if unknown:
        sys.exit("unknown loop %s; the loops are %s" % (", ".join(unknown), ", ".join(BY_NAME)))
    for n in list(names):
        base = BY_NAME[n].baseline
        if base and base not in names:
            note("running %s too: %s is compared with it" % (base, n))
            names.insert(names.index(n), base)
    loops = [loop for loop in LOOPS if loop.name in names]

    python = peer_python()
    missing = missing_packages(python)
    if missing and not args.no_install:
        note("installing the peers' languages: " + " ".join(missing))
        install(missing)
    available = {"host": True, "tcl": bool(shutil.which("tclsh")), "lua": bool(shutil.which("lua5.4")),
                 "python": True}
    numpy = has_numpy(python)
    for lang in ("tcl", "lua"):
        if not available[lang]:
            note("no %s: its column stays empty" % lang)
    if not numpy:
        note("no numpy for %s: the vector loop has no Python column" % python)

    versions = {
        "tcl": tcl_version() if available["tcl"] else "missing",
        "lua": " ".join(version(["lua5.4", "-v"]).split()[:2]) if available["lua"] else "missing",
        "python": "%s (%s)" % (version([python, "--version"]), python),
        "numpy": version([python, "-c", "import numpy; print(numpy.__version__)"]) if numpy else "missing",
    }

    plan = []  # (loop, lang, count)
    notes = {loop.name: [] for loop in loops}
    for loop in loops:
        for lang in LANGS:
            if lang not in loop.counts or not available[lang]:
                continue
            if lang == "python" and loop.name == "vector" and not numpy:
                continue
            count = max(1, int(round(loop.counts[lang] * args.scale)))
            if lang == "host" and count * loop.host_steps > HOST_STEP_BUDGET:
                count = max(1, HOST_STEP_BUDGET // loop.host_steps)
                notes[loop.name].append("%s: host count cut to %d to stay within the step budget"
                                        % (loop.name, count))
            plan.append((loop, lang, count))

    load_start = os.getloadavg()[0]
    times = {(loop.name, lang): {"count": count, "empty": [], "full": [], "wall_full": []}
             for loop, lang, count in plan}
    with tempfile.TemporaryDirectory(prefix="bench-peers-") as tmp:
        runner = Runner(host, python, tmp)
        for rnd in range(args.rounds):
            note("round %d of %d" % (rnd + 1, args.rounds))
            for loop in loops:
                entries = [(lang, count) for l, lang, count in plan if l is loop]
                shift = rnd % len(entries)
                for lang, count in entries[shift:] + entries[:shift]:
                    t = times[(loop.name, lang)]
                    cpu0, _ = runner.run(lang, loop, 0)
                    cpu1, wall1 = runner.run(lang, loop, count)
                    t["empty"].append(cpu0)
                    t["full"].append(cpu1)
                    t["wall_full"].append(wall1)
                    note("  %-9s %-7s %8.3f s  (empty %.3f s)" % (loop.name, lang, cpu1, cpu0))

    results = {}
    for loop in loops:
        r = {}
        for (name, lang), t in times.items():
            if name != loop.name:
                continue
            iterations = t["count"] * loop.unit
            empty = statistics.median(t["empty"])
            ns = [(full - empty) / iterations * 1e9 for full in t["full"]]
            r[lang] = {"count": t["count"], "iterations": iterations, "cpu_empty_s": t["empty"],
                       "cpu_full_s": t["full"], "wall_full_s": t["wall_full"], "ns_per_iteration": ns,
                       "ns": summarize(ns)}
            if min(t["full"]) - empty < 0.02:
                notes[loop.name].append("%s %s: the loop itself took under 20 ms of CPU; raise --scale for a steadier figure"
                                        % (loop.name, lang))
        results[loop.name] = r
    for loop in loops:
        r = results[loop.name]
        r["ratios"] = {}
        host_ns = r.get("host", {}).get("ns")
        for lang in LANGS[1:]:
            if lang in r:
                r["ratios"][lang] = ratio(host_ns, r[lang]["ns"])
        if loop.baseline and loop.baseline in results and "host" in results[loop.baseline]:
            r["ratios"]["call"] = ratio(host_ns, results[loop.baseline]["host"]["ns"])
        r["notes"] = notes[loop.name]

    meta = {"host": str(host), "rounds": args.rounds, "scale": args.scale, "loops": [l.name for l in loops],
            "languages": [l for l in LANGS if available[l]], "versions": versions,
            "machine": {"platform": platform.platform(), "cpus": os.cpu_count(),
                        "load_average_start": load_start, "load_average_end": os.getloadavg()[0]},
            "date": time.strftime("%Y-%m-%d %H:%M:%S")}
    print(render(results, meta))
    if args.json:
        doc = {"meta": meta, "loops": {l.name: dict(results[l.name], what=l.what) for l in loops}}
        Path(args.json).write_text(json.dumps(doc, indent=2) + "\n")
        note("wrote " + args.json)


if __name__ == "__main__":
    try:
        main()
    except RuntimeError as e:
        sys.exit(str(e))
    except KeyboardInterrupt:
        sys.exit(130)
