#!/usr/bin/env python3
"""Flags what our SVG rasteriser silently drops in the packaged art, so no picture ships that the
game would draw differently from how it was drawn.

The rasteriser reads only plain shapes, paths, solid and gradient fills: text, filters, masks,
clipping, patterns, style sheets, reuse and embedded images vanish, and in bounding-box units a
gradient coordinate without % is read as pixels, which collapses it to its last stop.
That every picture loads at all is the engine's tests' business.
Usage: svg-lint.py ASSETS_DIR   (exit status 1 when any file has a problem)
"""
import pathlib
import re
import sys

DROPPED = ["<text", "<filter", "<mask", "<clipPath", "<pattern", "<style", "class=", "<use",
           "<image", "font-", "<symbol", "<tspan", "rgba("]
ROOT_ATTRIBUTES = ["width", "height", "viewBox"]
GRADIENT_COORDINATES = ["x1", "y1", "x2", "y2", "cx", "cy", "r", "fx", "fy"]
# Format sniffing reads the first few kilobytes of a file looking for the root element.
SNIFF_BYTES = 3000


def problems(text):
    found = [f"uses {bad}" for bad in DROPPED if bad in text]
    root_at = text.find("<svg")
    if root_at < 0:
        return found + ["no <svg> element"]
    root = text[root_at:text.find(">", root_at)]
    found += [f"no root {a}" for a in ROOT_ATTRIBUTES if not re.search(rf'\s{a}="[^"]+"', root)]
    comment_at = text.find("<!--")
    if comment_at < 0 or comment_at > root_at:
        found.append("no purpose comment before <svg>")
    if root_at > SNIFF_BYTES:
        found.append("<svg> starts too late for format sniffing")
    for tag in re.findall(r"<(?:linear|radial)Gradient\b[^>]*>", text):
        if "userSpaceOnUse" in tag:
            continue
        for a in GRADIENT_COORDINATES:
            m = re.search(rf'\s{a}="([^"]*)"', tag)
            if m and not m.group(1).endswith("%"):
                found.append(f"gradient coordinate without %: {a}=\"{m.group(1)}\"")
    return found


def main():
    assets = pathlib.Path(sys.argv[1])
    files = sorted(assets.rglob("*.svg"))
    if not files:
        print(f"svg-lint: no SVG under {assets}")
        return 1
    failures = 0
    for f in files:
        found = problems(f.read_text(encoding="utf-8"))
        if found:
            failures += 1
            for p in found:
                print(f"{f.relative_to(assets)}: {p}")
    print(f"svg-lint: {len(files)} files, {failures} with problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
