#!/usr/bin/env python3
"""Prints the speed table from Google Benchmark JSON files (--benchmark_out_format=json), one file per program run.

Usage: speed_table.py [--budgets FILE] RUN.json...

Each program times the yardstick (BM_Yardstick) alongside its own benchmarks; a benchmark's cost is its CPU time per
stereo frame divided by the yardstick's time per section-sample of the same run. With repetitions, every figure is
the minimum over them: on a shared machine the least disturbed run is the truest."""

import argparse
import json
import math
import os
import re
import sys

YARDSTICK = "BM_Yardstick/sections:8"


def read_run(path):
    """The run's figures by benchmark name: nanoseconds per item (the minimum) and the counters (their minima)."""
    with open(path) as f:
        data = json.load(f)
    per_item, counters = {}, {}
    for b in data.get("benchmarks", []):
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        name = re.sub(r"/iterations:\d+", "", b.get("run_name", b["name"]))
        rate = b.get("items_per_second")
        if rate:
            per_item[name] = min(per_item.get(name, math.inf), 1e9 / rate)
        for key, value in b.items():
            if isinstance(value, (int, float)) and key not in STANDARD_FIELDS:
                bucket = counters.setdefault(name, {})
                bucket[key] = min(bucket.get(key, math.inf), value)
    return per_item, counters


STANDARD_FIELDS = {"family_index", "per_family_instance_index", "repetitions", "repetition_index", "threads",
                   "iterations", "real_time", "cpu_time", "items_per_second", "bytes_per_second"}


def read_budgets(path):
    rows = []
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            benchmark, label, budget, measure = line.rstrip("\n").split("\t")
            rows.append((benchmark, label, float(budget), measure.split(" ")))
    return rows


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--budgets", default=os.path.join(here, "budgets.tsv"))
    parser.add_argument("runs", nargs="+")
    args = parser.parse_args()

    # Every benchmark's per-frame time, with the yardstick of the run it came from.
    frame_ns, yardstick_ns, counters, yardsticks = {}, {}, {}, []
    for path in args.runs:
        per_item, run_counters = read_run(path)
        if YARDSTICK not in per_item:
            sys.exit(f"{path}: no {YARDSTICK} in this run")
        unit = per_item[YARDSTICK]
        yardsticks.append((os.path.basename(path), unit))
        for name, ns in per_item.items():
            frame_ns[name] = ns
            yardstick_ns[name] = unit
        counters.update(run_counters)

    lines = ["| Row | ns per frame | Measured | Budget | Within |", "|---|---:|---:|---:|:---:|"]
    missed = 0
    for benchmark, label, budget, measure in read_budgets(args.budgets):
        ns, value = "", None
        if measure[0] == "cost" and benchmark in frame_ns:
            ns = f"{frame_ns[benchmark]:.1f}"
            value = frame_ns[benchmark] / yardstick_ns[benchmark]
        elif measure[0] == "ratio" and benchmark in frame_ns and measure[1] in frame_ns:
            ns = f"{frame_ns[benchmark]:.1f}"
            value = frame_ns[benchmark] / frame_ns[measure[1]]
        elif measure[0] == "counter" and measure[1] in counters.get(benchmark, {}):
            value = counters[benchmark][measure[1]]
        if value is None:
            lines.append(f"| {label} | | not measured | {budget:g} | |")
            continue
        within = value <= budget
        missed += not within
        if measure[0] == "cost":
            shown = f"{value:.0f}" if value >= 10 else f"{value:.2f}"
        else:
            shown = f"{value:.3f}"  # ratios sit close to their limits
        lines.append(f"| {label} | {ns} | {shown} | {budget:g} | {'yes' if within else 'no'} |")

    for run, unit in yardsticks:
        print(f"Yardstick ({run}): {unit:.3f} ns per section-sample")
    print()
    print("\n".join(lines))
    print()
    print(f"{missed} row(s) over budget")


if __name__ == "__main__":
    main()
