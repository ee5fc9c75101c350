#!/usr/bin/python3
"""Measures how close Corvane's pictures of real drawings come to an independent renderer's.

    tools/fidelity.py [--corvane build/app/corvane] [--corpus ../shared/corpus]
                      [--notes tools/fidelity_notes.tsv] [--out docs/fidelity.md] [--keep DIR]
                      [--inkcompare ../shared/tools/inkcompare.py] [--jobs N]
                      [--history tools/fidelity_history.tsv]

Every drawing FILE.dxf of the corpus that has a reference picture ref/FILE.png is converted with
`corvane FILE.dxf /sa=png` (fit inside 1600 x 1600, extents from the entities) and compared with
the reference by the corpus tools' inkcompare.py, which prints precision, recall and F1 of the
drawn ink. The table goes to --out, with the explanation of each known difference taken from
--notes (tab-separated: drawing, note); the figures of earlier runs, from --history (tab-separated:
change, median F1, drawings below 0.5), follow the table. Needs Debian's python3-numpy and python3-pil. Exits 1 when
the median F1 is below 0.85 or a drawing without a note scores below 0.5.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

TARGET_MEDIAN = 0.85
TARGET_FLOOR = 0.5


def convert(corvane: str, source: str, work: str) -> tuple[str, str]:
    """Converts one drawing in a folder of its own; returns the PNG path (or '') and stderr."""
    name = os.path.basename(source)
    copy = os.path.join(work, name)
    shutil.copyfile(source, copy)
    env = dict(os.environ, CORVANE_INI=os.path.join(work, "corvane.ini"))
    run = subprocess.run([corvane, copy, "/sa=png", "/sz=3", "/uw=1600", "/uh=1600", "/ex=1", "/noini"],
                         capture_output=True, text=True, env=env, timeout=300)
    png = os.path.splitext(copy)[0] + ".png"
    return (png if os.path.exists(png) else ""), run.stderr.strip()


def compare(inkcompare: str, ours: str, reference: str) -> dict:
    run = subprocess.run([sys.executable, inkcompare, ours, reference], capture_output=True, text=True)
    return {k: float(v) for k, v in re.findall(r"(\w+)=([\d.]+)", run.stdout)}


def main() -> int:
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    parser = argparse.ArgumentParser()
    parser.add_argument("--corvane", default=os.path.join(root, "build/app/corvane"))
    parser.add_argument("--corpus", default=os.path.join(root, "../shared/corpus"))
    parser.add_argument("--notes", default=os.path.join(here, "fidelity_notes.tsv"))
    parser.add_argument("--out", default=os.path.join(root, "docs/fidelity.md"))
    parser.add_argument("--inkcompare", default=os.path.join(root, "../shared/tools/inkcompare.py"))
    parser.add_argument("--keep", help="keep the pictures in this folder")
    parser.add_argument("--history", default=os.path.join(here, "fidelity_history.tsv"))
    parser.add_argument("--jobs", type=int, default=min(os.cpu_count() or 2, 2),
                        help="drawings converted at once (at most 2 by default: the machine is shared)")
    args = parser.parse_args()

    inkcompare = args.inkcompare
    notes = {}
    if os.path.exists(args.notes):
        with open(args.notes, encoding="utf-8") as f:
            for line in f:
                if line.strip() and not line.startswith("#"):
                    drawing, _, note = line.rstrip("\n").partition("\t")
                    notes[drawing] = note
    drawings = sorted(f for f in os.listdir(args.corpus) if f.endswith(".dxf")
                      and os.path.exists(os.path.join(args.corpus, "ref", f[:-4] + ".png")))
    missing = sorted(f for f in os.listdir(args.corpus) if f.endswith(".dxf") and f not in drawings)

    work = tempfile.mkdtemp(prefix="corvane-fidelity-")

    def measure(drawing: str) -> tuple[str, dict, str]:
        folder = os.path.join(work, drawing[:-4])
        os.makedirs(folder)
        png, err = convert(args.corvane, os.path.join(args.corpus, drawing), folder)
        if not png:
            return drawing, {"f1": 0.0}, err or "no picture"
        scores = compare(inkcompare, png, os.path.join(args.corpus, "ref", drawing[:-4] + ".png"))
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            shutil.copyfile(png, os.path.join(args.keep, os.path.basename(png)))
        return drawing, scores, err

    with ThreadPoolExecutor(max_workers=max(args.jobs, 1)) as pool:
        results = list(pool.map(measure, drawings))
    shutil.rmtree(work, ignore_errors=True)

    f1s = [r[1].get("f1", 0.0) for r in results]
    median = statistics.median(f1s) if f1s else 0.0
    unexplained = [d for d, s, _ in results if s.get("f1", 0.0) < TARGET_FLOOR and d not in notes]
    lines = [
        "# Fidelity on the shared corpus",
        "",
        "Each drawing converted with `corvane FILE.dxf /sa=png /sz=3 /uw=1600 /uh=1600 /ex=1` and compared",
        "with the reference picture of an independent renderer by `inkcompare.py` (ink precision, recall",
        "and F1). Made by `tools/fidelity.py`; the notes come from `tools/fidelity_notes.tsv`.",
        "",
        f"Median F1 {median:.3f} over {len(results)} drawings (target {TARGET_MEDIAN}); "
        f"{sum(f < TARGET_FLOOR for f in f1s)} below {TARGET_FLOOR}, {len(unexplained)} of them unexplained.",
        "",
        "| drawing | precision | recall | F1 | what differs |",
        "|---|---|---|---|---|",
    ]
    for drawing, scores, err in results:
        note = notes.get(drawing, "")
        if err and not note:
            note = err.splitlines()[0]
        lines.append(f"| {drawing} | {scores.get('precision', 0):.3f} | {scores.get('recall', 0):.3f} | "
                     f"{scores.get('f1', 0):.3f} | {note} |")
    if os.path.exists(args.history):
        with open(args.history, encoding="utf-8") as f:
            rows = [line.rstrip("\n").split("\t") for line in f if line.strip() and not line.startswith("#")]
        if rows:
            lines += ["", "## Earlier runs", "", "| change | median F1 | below 0.5 |", "|---|---|---|"]
            lines += [f"| {r[0]} | {r[1]} | {r[2]} |" for r in rows if len(r) >= 3]
    if missing:
        lines += ["", "Without a reference picture (the independent renderer failed on them): "
                  + ", ".join(missing) + "."]
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print(f"median F1 {median:.3f}; below {TARGET_FLOOR} without a note: {', '.join(unexplained) or 'none'}")
    return 0 if median >= TARGET_MEDIAN and not unexplained else 1


if __name__ == "__main__":
    sys.exit(main())
