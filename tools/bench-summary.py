#!/usr/bin/env python3
"""The summary of one `make bench` run: every benchmark, the ratio of each pair of our code
against the bare library it stands on, the whole-process rounds and start-ups, and the same as
the markdown table the README carries.

Each pair was measured in the same run, one after the other, alternately (whole processes) or
within the same iterations (the interleaved benchmarks), so the ratios are comparable even on a
busy machine.
Usage: bench-summary.py RESULTS_DIR [BUILD_TYPE] [--markdown FILE] [--readme README.md]
"""
import argparse
import glob
import json
import math
import os
import re
import statistics
import sys

# (program, first, second, what): the ratio is first / second; both are benchmark names as the
# program reports them. Most pairs are our code against the bare library under it.
PAIRS = [
    ("bench_engine", "BM_EngineFrame", "BM_BareSdlFrame",
     "demo scene frame, 540x960: engine / bare SDL2 (run one after the other)"),
    ("bench_baseservice", "BM_DecodePagedResults/1000", "BM_BarePugixmlParse/1000",
     "1000 result rows: record decoder / bare pugixml parse"),
    ("bench_baseservice", "BM_DecodePagedResults/1000", "BM_PugixmlParseAndTouchEveryNode/1000",
     "1000 result rows: record decoder / pugixml parse touching every node"),
    ("bench_baseservice", "BM_TransportPost", "BM_ReusedConnection",
     "one HTTPS POST: our transport / bare libcurl on a kept connection"),
    ("bench_baseservice", "BM_FreshProxyCall", "BM_ReusedConnection",
     "one SOAP call: a fresh proxy / bare libcurl on a kept connection"),
    ("bench_baseservice", "BM_NaiveFreshHandle", "BM_TransportPost",
     "one HTTPS POST: a fresh libcurl handle / our transport"),
    ("bench_game", "BM_ReadLocalTable/1", "BM_ReadLocalTable/0",
     "local high-score table: with the derived-key cache / deriving every key"),
]
# Benchmarks that time both sides within each iteration and report them as counters.
INTERLEAVED = [
    ("bench_engine", "BM_EngineVsBare", "engine_us", "bare_us", 1.0,
     "demo scene frame, 540x960: engine / bare SDL2 (interleaved, thread CPU time)"),
] + [
    ("bench_bare", f"BM_StrokeFrameVsBareFullScreen/{w}/{h}", "game_ms", "bare_ms", 1e3,
     f"stroke frame, {w}x{h}: game / bare full-screen frame (interleaved, thread CPU time)")
    for w, h in ((540, 960), (1080, 1920), (1440, 2560))
] + [
    ("bench_baseservice", f"BM_DecodeVsBareParse/{n}", "decode_us", "parse_us", 1.0,
     f"{n} result rows: record decoder / bare pugixml parse (interleaved, thread CPU time)")
    for n in (10, 100, 1000, 10000)
]
TO_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
SIZES = ((540, 960), (1080, 1920), (1440, 2560))
ROWS = (10, 100, 1000, 10000)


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


def bench(runs, program, name):
    """The benchmark's record, or None when it did not run or failed."""
    b = runs.get(program, {}).get("benchmarks", {}).get(name)
    return None if not b or "error_message" in b else b


def us(b, field="real_time"):
    return b[field] * TO_US.get(b.get("time_unit", "ns"), 1e-3)


def fmt_us(v):
    if v >= 1e6:
        return f"{v / 1e6:.2f} s"
    return f"{v / 1e3:.2f} ms" if v >= 1e3 else f"{v:.2f} µs"


def fmt_ratio(r):
    return f"{r:.3f}" if r < 0.1 else f"{r:.2f}"


def time_v(path):
    """The lines of /usr/bin/time -v as a dictionary."""
    fields = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            key, _, value = line.strip().rpartition(": ")
            fields[key] = value
    return fields


def seconds(clock):
    """/usr/bin/time's h:mm:ss or m:ss.cc in seconds."""
    total = 0.0
    for part in clock.split(":"):
        total = total * 60 + float(part)
    return total


class Process:
    """One whole-process run: wall and CPU seconds, peak resident MB, exit status."""

    def __init__(self, stem):
        t = time_v(stem + ".time")
        self.status = t.get("Exit status", "?")
        self.rss_mb = int(t.get("Maximum resident set size (kbytes)", "0")) / 1024
        self.cpu = float(t.get("User time (seconds)", "0")) + float(
            t.get("System time (seconds)", "0"))
        self.wall = seconds(t.get("Elapsed (wall clock) time (h:mm:ss or m:ss)", "0"))
        try:
            with open(stem + ".wall", encoding="utf-8") as f:
                self.fine_wall = int(f.read().strip()) / 1e6
        except (OSError, ValueError):
            self.fine_wall = self.wall


def processes(results, kind, size=None):
    """The runs of one kind ("round", "bare", "startup-game", ...) in the order they ran."""
    prefix = f"{kind}-{size}-" if size else f"{kind}-"
    paths = glob.glob(os.path.join(results, prefix + "*.time"))
    paths.sort(key=lambda p: int(re.search(r"-(\d+)\.time$", p).group(1)))
    return [Process(p[:-len(".time")]) for p in paths]


def median(values):
    return statistics.median(values) if values else float("nan")


def paired_ratio(ours, ref, field):
    """The median over the alternating pairs of ours / reference."""
    return median([getattr(a, field) / getattr(b, field)
                   for a, b in zip(ours, ref) if getattr(b, field) > 0])


def slope(xs, ys):
    """The exponent k of y ∝ x^k fitted through the measured points, log against log."""
    pts = [(math.log(x), math.log(y)) for x, y in zip(xs, ys) if x > 0 and y > 0]
    if len(pts) < 2:
        return None
    mx = sum(p[0] for p in pts) / len(pts)
    my = sum(p[1] for p in pts) / len(pts)
    den = sum((p[0] - mx) ** 2 for p in pts)
    return sum((p[0] - mx) * (p[1] - my) for p in pts) / den if den else None


def affine(xs, ys):
    """(a, b) of the least-squares line y = a + b x."""
    n = len(xs)
    mx, my = sum(xs) / n, sum(ys) / n
    den = sum((x - mx) ** 2 for x in xs)
    b = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / den if den else 0.0
    return my - b * mx, b


def growth(label, xs, ys, unit):
    """How a figure grows with its input, in words, from the measured sizes."""
    k = slope(xs, ys)
    if k is None:
        return f"{label}: one size measured"
    if abs(k) < 0.15:
        kind = "about constant"
    elif 0.9 <= k <= 1.1:
        kind = f"linear in {unit}"
    else:
        kind = "sublinear" if k < 0.9 else "superlinear"
    grew = ys[-1] / ys[0]
    return (f"{label} ∝ {unit}^{k:.2f}, {kind} (×{grew:.0f}" if grew >= 100 else
            f"{label} ∝ {unit}^{k:.2f}, {kind} (×{grew:.1f}") + (
                f" for ×{xs[-1] / xs[0]:.0f} {unit})")


def read_env(results):
    env = {}
    try:
        with open(os.path.join(results, "run.env"), encoding="utf-8") as f:
            for line in f:
                key, _, value = line.rstrip("\n").partition("=")
                env[key] = value.strip()
    except OSError:
        pass
    return env


def print_text(runs, results, build_type):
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
        a, b = bench(runs, program, ours), bench(runs, program, bare)
        if not a or not b:
            print(f"  {'-':>7}  {'-':>11}  {'-':>11}  {what} (not run)")
            continue
        print(f"  {us(a) / us(b):7.3f}  {fmt_us(us(a)):>11}  {fmt_us(us(b)):>11}  {what}")
    for program, name, ours, bare, scale, what in INTERLEAVED:
        b = bench(runs, program, name)
        if not b or ours not in b or bare not in b or not b[bare]:
            print(f"  {'-':>7}  {'-':>11}  {'-':>11}  {what} (not run)")
            continue
        print(f"  {b[ours] / b[bare]:7.3f}  {fmt_us(b[ours] * scale):>11}  "
              f"{fmt_us(b[bare] * scale):>11}  {what}")

    print("\nwhole process under /usr/bin/time -v, alternately (wall, CPU = user+sys, peak RSS)")
    for w, h in SIZES:
        size = f"{w}x{h}"
        for kind, label in (("round", "pailtap round"), ("bare", "bare_sdl_loop")):
            for i, p in enumerate(processes(results, kind, size), 1):
                print(f"  {size:>10} {label:14} {i}: {p.wall:7.2f} s wall {p.cpu:7.2f} s CPU "
                      f"{p.rss_mb:7.1f} MB  exit {p.status}")
    for w, h in SIZES:
        for kind in ("startup-game", "startup-bare"):
            ps = processes(results, kind, f"{w}x{h}")
            if ps:
                walls = ", ".join(f"{p.fine_wall * 1e3:.0f}" for p in ps)
                print(f"  {w}x{h} {kind:14} wall ms: {walls}; median "
                      f"{median([p.fine_wall for p in ps]) * 1e3:.0f} ms, CPU median "
                      f"{median([p.cpu for p in ps]) * 1e3:.0f} ms, peak RSS median "
                      f"{median([p.rss_mb for p in ps]):.1f} MB")


def markdown(runs, results, build_type, env):
    """The README's table: one row per figure and input size."""
    rows = []  # (number, what, input, measured, against, ratio, growth)

    def add(group, what, inp, a, b, ratio, grow=""):
        rows.append((group if what else "", what, inp, a, b, ratio, grow))

    # 1. The stroke frame against the bare full-screen frame.
    px, game, bare, pending = [], [], [], []
    for w, h in SIZES:
        b = bench(runs, "bench_bare", f"BM_StrokeFrameVsBareFullScreen/{w}/{h}")
        if b and b.get("bare_ms"):
            px.append(w * h / 1e6)
            game.append(b["game_ms"])
            bare.append(b["bare_ms"])
            pending.append((f"{w}×{h}", f"{b['game_ms']:.2f} ms", f"{b['bare_ms']:.2f} ms",
                            fmt_ratio(b["game_ms"] / b["bare_ms"])))
    grow = (growth("game", px, game, "pixels") + "; " + growth("bare", px, bare, "pixels")
            if len(px) > 1 else "")
    for i, p in enumerate(pending):
        add(1, "game frame (close-up during a stroke) / bare SDL2 full-screen clear + blend, "
            "interleaved, thread CPU" if i == 0 else "", *p, grow if i == 0 else "")

    # 2 and 4. Whole rounds against the bare loop, and their peak memory.
    sized = []
    for w, h in SIZES:
        ours = processes(results, "round", f"{w}x{h}")
        ref = processes(results, "bare", f"{w}x{h}")
        if ours and ref:
            sized.append((w, h, ours, ref))
    px = [w * h / 1e6 for w, h, _, _ in sized]
    for field, label, unit in (("wall", "wall", "s"), ("cpu", "CPU (user+sys)", "s")):
        g = [median([getattr(p, field) for p in o]) for _, _, o, _ in sized]
        r = [median([getattr(p, field) for p in b]) for _, _, _, b in sized]
        grow = (growth("game", px, g, "pixels") + "; " + growth("bare", px, r, "pixels")
                if len(px) > 1 else "")
        for i, (w, h, o, b) in enumerate(sized):
            add(2, f"whole headless round, {label}: `pailtap` with tools/demo-round-game.txt / "
                f"`bare_sdl_loop`, {len(o)} alternating runs, medians"
                if i == 0 else "", f"{w}×{h}, 320 frames", f"{g[i]:.2f} {unit}",
                f"{r[i]:.2f} {unit}", fmt_ratio(paired_ratio(o, b, field)),
                grow if i == 0 else "")

    # 3. Start-up to the first main-screen frame.
    started = []
    for w, h in SIZES:
        sg = processes(results, "startup-game", f"{w}x{h}")
        sb = processes(results, "startup-bare", f"{w}x{h}")
        if sg and sb:
            started.append((w, h, sg, sb))
    spx = [w * h / 1e6 for w, h, _, _ in started]
    g = [median([p.fine_wall for p in o]) for _, _, o, _ in started]
    r = [median([p.fine_wall for p in b]) for _, _, _, b in started]
    grow = (growth("game", spx, g, "pixels") + "; " + growth("bare", spx, r, "pixels")
            if len(spx) > 1 else "")
    for i, (w, h, sg, sb) in enumerate(started):
        cpu = (f"CPU {median([p.cpu for p in sg]) * 1e3:.0f} / "
               f"{median([p.cpu for p in sb]) * 1e3:.0f} ms, peak RSS "
               f"{median([p.rss_mb for p in sg]):.1f} / {median([p.rss_mb for p in sb]):.1f} MB")
        add(3, "start-up to the first main-screen frame, wall: `pailtap --headless --scene GameScene --frames 1` / "
            "`bare_sdl_loop --frames 1` (opens its target, draws one frame), medians of "
            f"{len(sg)} alternating runs" if i == 0 else "", f"{w}×{h}", f"{g[i] * 1e3:.0f} ms",
            f"{r[i] * 1e3:.0f} ms", fmt_ratio(paired_ratio(sg, sb, "fine_wall")),
            (grow + "; " if i == 0 and grow else "") + cpu)

    # 4. Peak resident memory.
    g = [median([p.rss_mb for p in o]) for _, _, o, _ in sized]
    r = [median([p.rss_mb for p in b]) for _, _, _, b in sized]
    grow = ""
    if len(px) > 1:
        ga, gb = affine(px, g)
        ra, rb = affine(px, r)
        # A full-screen raster of 32-bit pixels takes 4e6 bytes, 3.81 MB as time -v counts them
        # (kbytes of 1024), per million pixels.
        grow = (f"game ≈ {ga:.0f} MB + {gb:.0f} MB per million pixels (≈ {gb / 3.81:.1f} "
                f"full-screen 32-bit rasters); bare ≈ {ra:.0f} MB + {rb:.0f} MB per million "
                f"pixels (≈ {rb / 3.81:.1f} rasters); least-squares line through the sizes")
    for i, (w, h, o, b) in enumerate(sized):
        add(4, "peak resident memory of the whole round / of the bare loop, medians"
            if i == 0 else "", f"{w}×{h}", f"{g[i]:.1f} MB", f"{r[i]:.1f} MB",
            fmt_ratio(g[i] / r[i]) if r[i] else "-", grow if i == 0 else "")

    # 5. The store read, cached against uncached.
    c, u = bench(runs, "bench_game", "BM_ReadLocalTable/1"), bench(runs, "bench_game",
                                                                  "BM_ReadLocalTable/0")
    if c and u:
        rows_n = int(c.get("rows", 5))
        add(5, "local high-score table read through the enciphered store: derived-key cache / "
            "deriving every key", f"{rows_n} rows", fmt_us(us(c)), fmt_us(us(u)),
            f"{fmt_ratio(us(c) / us(u))} (1/{us(u) / us(c):.0f})",
            f"one size measured; per row {fmt_us(us(c) / rows_n)} / {fmt_us(us(u) / rows_n)}")

    # 6. The SOAP decoder against the bare parse, one row per answer size under one title.
    def codec_rows(number, program, title):
        ns, dec, par, pending = [], [], [], []
        for n in ROWS:
            b = bench(runs, program, f"BM_DecodeVsBareParse/{n}")
            if b and b.get("parse_us"):
                ns.append(n)
                dec.append(b["decode_us"])
                par.append(b["parse_us"])
                pending.append((f"{n:,} rows", fmt_us(b["decode_us"]), fmt_us(b["parse_us"]),
                                fmt_ratio(b["decode_us"] / b["parse_us"])))
        grow = (growth("decode", ns, dec, "rows") + "; " + growth("parse", ns, par, "rows")
                if len(ns) > 1 else "")
        for i, p in enumerate(pending):
            add(number, title if i == 0 else "", *p, grow if i == 0 else "")

    codec_rows(6, "bench_baseservice", "paged-results answer: SOAP record decoder / bare pugixml "
               "parse of the same text, interleaved, thread CPU")
    # 6, again: the allocator told to keep what it has, so fresh pages drop out of both sides.
    tunables = env.get("tuned_malloc", "")
    codec_rows("6b", "bench_baseservice_tuned", f"the same with `GLIBC_TUNABLES={tunables}` (the "
               "heap keeps its pages, so what is left is the CPU work)")

    # 7. The upload envelope.
    e = bench(runs, "bench_baseservice", "BM_EncodeUploadEnvelope")
    if e:
        add(7, "upload envelope encoded (no bare counterpart)", "one 12-field request",
            fmt_us(us(e)), "-", "-", "one size: the request has a fixed shape")

    # 8. A fresh proxy against a reused connection.
    f, k = bench(runs, "bench_baseservice", "BM_FreshProxyCall"), bench(
        runs, "bench_baseservice", "BM_ReusedConnection")
    if f and k:
        naive = bench(runs, "bench_baseservice", "BM_NaiveFreshHandle")
        add(8, "SOAP call on the loopback HTTPS server: a fresh proxy (encode, post, decode) / "
            "bare libcurl on a kept connection", "one call, small answer", fmt_us(us(f)),
            fmt_us(us(k)), fmt_ratio(us(f) / us(k)),
            "one size, per call" + (f"; a new libcurl handle each call (new connection, handshake "
                                    f"and certificate bundle) takes {fmt_us(us(naive))}"
                                    if naive else ""))

    ctx = next((r["context"] for r in runs.values()), {})
    alloc = env.get("malloc_env") or "none set"
    out = [
        f"Measured by `make bench` on {env.get('date', '?')} at commit {env.get('commit', '?')}: "
        f"{env.get('cpu', '?')}, {ctx.get('num_cpus', '?')} CPUs, our build {build_type}, "
        f"SDL {env.get('sdl2', '?')}, pugixml {env.get('pugixml', '?')}. "
        f"Load average {env.get('load_start', '?')} at the start and {env.get('load_end', '?')} "
        "at the end: the machine is shared and other builds run at the same time, so absolute "
        "times carry noise; each ratio comes from the two sides measured side by side in the same "
        "run (within the same iterations where it says interleaved, else alternately or one after "
        "the other).",
        "",
        f"Allocator: {env.get('glibc', 'glibc')} malloc; allocator variables in the environment: "
        f"{alloc}. The renderer fixes malloc's mmap threshold at 2 MB when it is made (mallopt), so "
        "each large raster is mapped on its own, and the game trims the heap after it frees "
        "rasters; the SOAP codec benchmarks make no renderer and run under malloc's "
        "defaults; pugixml keeps its default allocation functions (malloc and free).",
        "",
        "| # | what: measured / against | input | measured | against | ratio | growth with the "
        "input (from the measured sizes) |",
        "|---|---|---|---|---|---|---|",
    ]
    for r in rows:
        out.append("| " + " | ".join(str(c) for c in r) + " |")
    missing = sorted(set(range(1, 9)) - {r[0] for r in rows if isinstance(r[0], int)})
    if missing:
        out.append("")
        out.append("Not measured in this run: rows " + ", ".join(map(str, missing)) + ".")
    return "\n".join(out) + "\n"


BEGIN, END = "<!-- bench-report:begin -->", "<!-- bench-report:end -->"


def update_readme(path, table):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < start:
        raise SystemExit(f"bench-summary: {path} lacks the {BEGIN} ... {END} lines")
    text = text[:start + len(BEGIN)] + "\n" + table + text[end:]
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results")
    parser.add_argument("build_type", nargs="?", default="?")
    parser.add_argument("--markdown", help="write the markdown table to this file")
    parser.add_argument("--readme", help="put the table between this file's report markers")
    args = parser.parse_args()
    runs = load(args.results)
    print_text(runs, args.results, args.build_type)
    table = markdown(runs, args.results, args.build_type, read_env(args.results))
    print("\nmarkdown report\n")
    print(table)
    if args.markdown:
        with open(args.markdown, "w", encoding="utf-8") as f:
            f.write(table)
    if args.readme:
        update_readme(args.readme, table)
        print(f"bench-summary: the table in {args.readme} is updated")
    return 0


if __name__ == "__main__":
    sys.exit(main())
