#!/usr/bin/env python3
"""The summary of one `make bench` run: every benchmark, the ratio of each pair of our code
against the bare library it stands on, and the whole-process rounds.

Each pair was measured in the same run, one after the other (or, for the interleaved benchmark,
within the same iterations), so the ratios are comparable even on a busy machine.
Usage: bench-summary.py RESULTS_DIR [BUILD_TYPE]
"""
import glob
import json
import os
import re
import sys

# (program, first, second, what): the ratio is first / second; both are benchmark names as the
# program reports them. Most pairs are our code against the bare library under it.
PAIRS = [
    ("bench_engine", "BM_EngineFrame", "BM_BareSdlFrame",
     "demo scene frame, 540x960: engine / bare SDL2 (run one after the other)"),
    ("bench_baseservice", "BM_DecodePagedResults_1000Rows", "BM_BarePugixmlParse_1000Rows",
     "1000 result rows: record decoder / bare pugixml parse"),
    ("bench_baseservice", "BM_DecodePagedResults_1000Rows",
     "BM_PugixmlParseAndTouchEveryNode_1000Rows",
     "1000 result rows: record decoder / pugixml parse touching every node"),
    ("bench_baseservice", "BM_TransportPost", "BM_ReusedConnection",
     "one HTTPS POST: our transport / bare libcurl on a kept connection"),
    ("bench_baseservice", "BM_NaiveFreshHandle", "BM_TransportPost",
     "one HTTPS POST: a fresh libcurl handle / our transport"),
    ("bench_game", "BM_ReadLocalTable/0", "BM_ReadLocalTable/1",
     "local high-score table: deriving every key / with the derived-key cache"),
]
# Benchmarks that time both sides within each iteration and report them as counters.
INTERLEAVED = [
    ("bench_engine", "BM_EngineVsBare", "engine_us", "bare_us",
     "demo scene frame, 540x960: engine / bare SDL2 (interleaved, thread CPU time, us)"),
]
TO_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def load(results):
    runs = {}
    for path in sorted(glob.glob(os.path.join(results, "bench_*.json"))):
        program = os.path.splitext(os.path.basename(path))[0]
        if os.path.getsize(path) == 0:
            continue  # the filter matched none of this program's benchmarks
        try:
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
        except (OSError, json.JSONDecodeError) as e:
            print(f"(cannot read {path}: {e})")
            continue
        runs[program] = {"context": data.get("context", {}), "benchmarks": {}}
        for b in data.get("benchmarks", []):
            if b.get("run_type", "iteration") == "iteration":
                runs[program]["benchmarks"][b["name"]] = b
    return runs


def us(b, field="real_time"):
    return b[field] * TO_US.get(b.get("time_unit", "ns"), 1e-3)


def fmt_us(v):
    return f"{v / 1e3:.2f} ms" if v >= 1e3 else f"{v:.2f} us"


def time_v(path):
    """The few lines of /usr/bin/time -v we quote."""
    fields = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            key, _, value = line.strip().rpartition(": ")
            fields[key] = value
    return fields


def main():
    results = sys.argv[1]
    build_type = sys.argv[2] if len(sys.argv) > 2 else "?"
    runs = load(results)
    ctx = next((r["context"] for r in runs.values()), {})
    if ctx:
        print(f"\nmachine: {ctx.get('host_name', '?')}, {ctx.get('num_cpus', '?')} CPUs at "
              f"{ctx.get('mhz_per_cpu', '?')} MHz, load {ctx.get('load_avg', '?')}, "
              f"our build {build_type}, benchmark library {ctx.get('library_build_type', '?')}")

    print("\nbenchmarks (real time / CPU time per iteration)")
    for program, run in runs.items():
        for name, b in run["benchmarks"].items():
            if "error_message" in b:
                print(f"  {program:18} {name:44} ERROR {b['error_message']}")
                continue
            counters = ", ".join(f"{k}={b[k]:.4g}" for k in ("ratio", "sprites", "rasterMB")
                                 if k in b)
            print(f"  {program:18} {name:44} {fmt_us(us(b)):>11} {fmt_us(us(b, 'cpu_time')):>11}"
                  f"  {counters}")

    print("\npairs, measured in this run (real time unless stated)")
    print(f"  {'ratio':>7}  {'first':>11}  {'second':>11}  what: first / second")
    for program, ours, bare, what in PAIRS:
        bench = runs.get(program, {}).get("benchmarks", {})
        a, b = bench.get(ours), bench.get(bare)
        if not a or not b or "error_message" in a or "error_message" in b:
            print(f"  {'-':>7}  {'-':>11}  {'-':>11}  {what} (not run)")
            continue
        print(f"  {us(a) / us(b):7.2f}  {fmt_us(us(a)):>11}  {fmt_us(us(b)):>11}  {what}")
    for program, name, ours, bare, what in INTERLEAVED:
        b = runs.get(program, {}).get("benchmarks", {}).get(name)
        if not b or ours not in b or bare not in b or not b[bare]:
            print(f"  {'-':>7}  {'-':>11}  {'-':>11}  {what} (not run)")
            continue
        print(f"  {b[ours] / b[bare]:7.2f}  {fmt_us(b[ours]):>11}  {fmt_us(b[bare]):>11}  {what}")

    rounds = sorted(glob.glob(os.path.join(results, "round-*.time")),
                    key=lambda p: int(re.search(r"round-(\d+)x", p).group(1)))
    if rounds:
        print("\nwhole process: pailtap --headless --scene GameScene --frames 320 "
              "--input tools/demo-round-game.txt")
        print(f"  {'size':>10}  {'peak RSS':>9}  {'wall':>8}  {'user+sys':>8}  exit")
        for path in rounds:
            size = re.search(r"round-(\w+)\.time", path).group(1)
            t = time_v(path)
            rss = int(t.get("Maximum resident set size (kbytes)", "0")) / 1024
            cpu = float(t.get("User time (seconds)", "0")) + float(
                t.get("System time (seconds)", "0"))
            wall = t.get("Elapsed (wall clock) time (h:mm:ss or m:ss)", "?")
            print(f"  {size:>10}  {rss:7.1f} MB  {wall:>8}  {cpu:7.2f} s  {t.get('Exit status', '?')}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
