#!/usr/bin/env python3
"""Compares one benchmark with its floor in pairs a minute apart, each in a process of its own.

A whole run of quill_bench compares medians of repetitions spread over a quarter of an hour, and a
busy host can slow one side's repetitions and not the other's. Here the two alternate, so each pair
meets the same machine; the median of the pairs' ratios is what a change did to the row.

    bench/pairs/paired_ratio.py build-release/bench/quill_bench \\
        'BM_KeyAtHumanPaceInView/' 'BM_KeyAtHumanPaceBareTextEdit/' --cores 2 --rounds 5

The typing benchmarks need a display (DISPLAY=:N with QT_QPA_PLATFORM=xcb, an Xvfb on other
cores). --studio-counter and --floor-counter take a user counter instead of the time column (the
sync pull's row compares the studio's clientCpuMs with its floor's time).
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

UNITS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def measure(binary, pattern, cores, counter):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        command = ["taskset", "-c", cores, binary, "--benchmark_filter=" + pattern,
                   "--benchmark_out=" + out.name, "--benchmark_out_format=json"]
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              env=os.environ.copy())
        if done.returncode != 0:
            sys.exit(f"{pattern}: quill_bench exited with {done.returncode}")
        with open(out.name) as written:
            runs = [b for b in json.load(written)["benchmarks"] if b.get("run_type") == "iteration"]
    if len(runs) != 1:
        sys.exit(f"{pattern}: matched {len(runs)} benchmarks, give a pattern that matches one")
    run = runs[0]
    if run.get("error_occurred"):
        sys.exit(f"{pattern}: {run.get('error_message', 'failed')}")
    if counter:
        if counter not in run:
            sys.exit(f"{pattern}: has no counter {counter}")
        return float(run[counter])
    return run["real_time"] * UNITS[run["time_unit"]]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary")
    parser.add_argument("studio", help="filter matching the studio's benchmark alone")
    parser.add_argument("floor", help="filter matching its floor alone")
    parser.add_argument("--cores", default="2")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--studio-counter")
    parser.add_argument("--floor-counter")
    args = parser.parse_args()

    ratios = []
    for turn in range(args.rounds):
        # Which side goes first alternates too: a host slowing down or speeding up within a pair
        # then favours neither.
        first, second = (args.studio, args.floor) if turn % 2 == 0 else (args.floor, args.studio)
        counter = {args.studio: args.studio_counter, args.floor: args.floor_counter}
        a = measure(args.binary, first, args.cores, counter[first])
        b = measure(args.binary, second, args.cores, counter[second])
        studio, floor = (a, b) if first == args.studio else (b, a)
        ratios.append(studio / floor)
        print(f"round {turn + 1}: studio {studio:.3f}  floor {floor:.3f}  ratio {studio / floor:.2f}",
              flush=True)
    print(f"median ratio {statistics.median(ratios):.2f} (from {min(ratios):.2f} to {max(ratios):.2f})")


if __name__ == "__main__":
    main()
