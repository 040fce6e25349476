#!/usr/bin/env python3
"""The performance table is worked out from a made-up run the right way round: ratios measured
over reference, whole processes read from /usr/bin/time -v, growth from the sizes, and the README
rewritten only between its markers."""
import importlib.machinery
import json
import os
import sys
import tempfile
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
# The script's name has a dash, so it is loaded from its path rather than imported.
_loader = importlib.machinery.SourceFileLoader(
    "bench_summary", os.path.join(HERE, "..", "..", "tools", "bench-summary.py"))
summary = types.ModuleType(_loader.name)
summary.__file__ = _loader.path
_loader.exec_module(summary)

TIME_V = """\tCommand being timed: "x"
\tUser time (seconds): {user}
\tSystem time (seconds): 0.50
\tElapsed (wall clock) time (h:mm:ss or m:ss): {wall}
\tMaximum resident set size (kbytes): {rss_kb}
\tExit status: 0
"""


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


class BenchSummaryTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        d = self.dir.name
        # The game frame doubles with four times the pixels; the bare frame grows with them.
        stroke = [{"name": f"BM_StrokeFrameVsBareFullScreen/{w}/{h}", "run_type": "iteration",
                   "real_time": 1, "cpu_time": 1, "time_unit": "ms", "game_ms": g, "bare_ms": b}
                  for (w, h), g, b in (((540, 960), 1.0, 2.0), ((1080, 1920), 2.0, 8.0),
                                       ((1440, 2560), 2.67, 14.2))]
        write(os.path.join(d, "bench_bare.json"), json.dumps({"benchmarks": stroke}))
        store = [{"name": f"BM_ReadLocalTable/{c}", "run_type": "iteration", "time_unit": "us",
                  "real_time": t, "cpu_time": t, "rows": 5} for c, t in ((0, 5000.0), (1, 25.0))]
        write(os.path.join(d, "bench_game.json"), json.dumps({"benchmarks": store}))
        # Two alternating rounds at one size, one of them over a minute.
        for i, (gw, bw) in enumerate((("1:02.00", "0:31.00"), ("0:10.00", "0:04.00")), 1):
            write(os.path.join(d, f"round-540x960-{i}.time"),
                  TIME_V.format(user="3.50", wall=gw, rss_kb=51200))
            write(os.path.join(d, f"bare-540x960-{i}.time"),
                  TIME_V.format(user="0.50", wall=bw, rss_kb=10240))

    def tearDown(self):
        self.dir.cleanup()

    def table(self):
        lines = summary.markdown(summary.load(self.dir.name), self.dir.name, "Release",
                                 {}).splitlines()
        return [[c.strip() for c in line.strip("|").split("|")] for line in lines
                if line.startswith("| ")]

    def test_ratios_are_measured_over_reference_and_growth_follows_the_sizes(self):
        rows = self.table()
        first = next(i for i, r in enumerate(rows) if r[0] == "1")
        frame = rows[first:first + 3]
        self.assertEqual([r[5] for r in frame], ["0.50", "0.25", "0.19"])
        self.assertIn("game ∝ pixels^0.50, sublinear", frame[0][6])
        self.assertIn("bare ∝ pixels^1.00, linear in pixels", frame[0][6])
        store = next(r for r in rows if r[2] == "5 rows")
        self.assertEqual(store[3:6], ["25.00 µs", "5.00 ms", "0.005 (1/200)"])

    def test_whole_rounds_read_minutes_and_pair_the_alternating_runs(self):
        rows = {r[1].split(":")[0]: r for r in self.table() if r[2].startswith("540×960")}
        wall = rows["whole headless round, wall"]
        # Medians 36 s against 17.5 s; the pairs' own ratios are 2.0 and 2.5.
        self.assertEqual(wall[3:6], ["36.00 s", "17.50 s", "2.25"])
        memory = rows["peak resident memory of the whole round / of the bare loop, medians"]
        self.assertEqual(memory[3:6], ["50.0 MB", "10.0 MB", "5.00"])

    def test_the_readme_changes_between_its_markers_only(self):
        readme = os.path.join(self.dir.name, "README.md")
        write(readme, f"before\n{summary.BEGIN}\nold table\n{summary.END}\nafter\n")
        summary.update_readme(readme, "new table\n")
        with open(readme, encoding="utf-8") as f:
            self.assertEqual(f.read(),
                             f"before\n{summary.BEGIN}\nnew table\n{summary.END}\nafter\n")
        write(readme, "no markers\n")
        with self.assertRaises(SystemExit):
            summary.update_readme(readme, "new table\n")


if __name__ == "__main__":
    sys.exit(unittest.main())
