#!/usr/bin/env python3
"""Runs the benchmark program once per group and prints the Performance tables of docs/performance.md.

usage: bench/performance_table.py [path/to/wrenfeather-bench] [--repetitions N]

The per-frame arms run interleaved (Google Benchmark's random interleaving) with N
repetitions; a ratio is the median of the repetitions' ratios, with their lowest and
highest in brackets.
"""
import argparse
import datetime
import json
import os
import statistics
import subprocess
import sys
import tempfile
import textwrap

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_BENCH = os.path.join(HERE, "..", "build", "default", "bench", "wrenfeather-bench")

FRAMES = [(0, 1, "packed, one stream"), (0, 2, "packed, two streams"),
          (1, 1, "padded rows, one stream"), (1, 2, "padded rows, two streams")]
SIZES = [(640, 480), (1280, 720), (1920, 1080)]
STREAMS = [(0, "both"), (1, "local only"), (2, "remote only")]


def para(text):
    """Prints a paragraph of prose wrapped at 100 columns, as docs/performance.md has it."""
    print(textwrap.fill(text, 100, break_on_hyphens=False, break_long_words=False))


def run(bench, pattern, extra=()):
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        path = out.name
    try:
        subprocess.run([bench, "--benchmark_filter=" + pattern, "--benchmark_out=" + path,
                        "--benchmark_out_format=json", *extra],
                       check=True, stdout=subprocess.DEVNULL)
        with open(path) as f:
            report = json.load(f)
    finally:
        os.unlink(path)
    runs = {}
    for entry in report["benchmarks"]:
        if entry.get("run_type", "iteration") != "iteration":
            continue
        if entry.get("error_occurred"):
            sys.exit("benchmark %s failed: %s" % (entry["name"], entry.get("error_message")))
        runs.setdefault(entry["run_name"], []).append(entry)
    return report["context"], runs


def ms(entry):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry["time_unit"]]
    return entry["real_time"] * scale


def median_ms(runs, name):
    return statistics.median(ms(e) for e in runs[name])


def ratio(runs, top, bottom):
    """Median, lowest and highest of the per-repetition ratios top / bottom."""
    pairs = zip(sorted(runs[top], key=lambda e: e.get("repetition_index", 0)),
                sorted(runs[bottom], key=lambda e: e.get("repetition_index", 0)))
    values = [ms(a) / ms(b) for a, b in pairs]
    return "%.2f (%.2f–%.2f)" % (statistics.median(values), min(values), max(values))


def checked(runs):
    for name, entries in runs.items():
        for e in entries:
            if "picture_ok" in e and e["picture_ok"] != 1:
                sys.exit("benchmark %s drew no picture" % name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bench", nargs="?", default=DEFAULT_BENCH)
    parser.add_argument("--repetitions", type=int, default=3)
    args = parser.parse_args()
    bench = os.path.abspath(args.bench)
    os.environ.setdefault("LP_NUM_THREADS", "2")
    started = datetime.datetime.now(datetime.timezone.utc)

    reps = ["--benchmark_repetitions=%d" % args.repetitions, "--benchmark_enable_random_interleaving=true"]
    context, frames = run(bench, r"^BM_(Renderer|Bare|Sdl2)/w:1280/h:720/|"
                                 r"^BM_RawEgl/w:1280/h:720/padded:[01]/streams:[12]/present:[02]/", reps)
    _, present = run(bench, r"^BM_HostPresent/|^BM_RawEgl/w:1920/h:1080/padded:0/streams:2/")
    _, latency = run(bench, r"^BM_Latency/")
    _, deliver = run(bench, r"^BM_(DeliverFrame|CopyFrame)/|^BM_StalledBacklog/")
    for runs in (frames, present, latency, deliver):
        checked(runs)

    para("One run of `bench/performance_table.py` (`./run bench-table`) on %d cores (%s, %s MHz), "
          "Mesa llvmpipe with LP_NUM_THREADS=%s in every arm, %s."
          % (context.get("num_cpus", os.cpu_count()), context.get("host_name", "?"),
             context.get("mhz_per_cpu", "?"), os.environ["LP_NUM_THREADS"],
             started.strftime("%Y-%m-%d %H:%M UTC")))
    print()
    para("A 1280 x 720 frame per stream, from the delivered copy to the finished picture (uploads, "
          "draw, present, until GL is done); medians of %d interleaved repetitions. Every arm presents "
          "without a copy: the host trades two buffers, the raw-EGL arm does the same (\"swap\") or "
          "does not present at all (\"none\"), SDL2 swaps an offscreen surface. Ratios: median of the "
          "repetitions' ratios (lowest–highest)." % args.repetitions)
    print()
    print("| frames | renderer | bare GL, host | raw EGL, swap | raw EGL, none | SDL2 | renderer ÷ SDL2 | renderer ÷ raw EGL, swap |")
    print("|---|---|---|---|---|---|---|---|")
    for padded, streams, label in FRAMES:
        grid = "w:1280/h:720/padded:%d/streams:%d" % (padded, streams)
        renderer = "BM_Renderer/%s/real_time" % grid
        bare = "BM_Bare/%s/real_time" % grid
        sdl = "BM_Sdl2/%s/real_time" % grid
        swap = "BM_RawEgl/%s/present:2/real_time" % grid
        none = "BM_RawEgl/%s/present:0/real_time" % grid
        print("| %s | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %s | %s |"
              % (label, median_ms(frames, renderer), median_ms(frames, bare), median_ms(frames, swap),
                 median_ms(frames, none), median_ms(frames, sdl), ratio(frames, renderer, sdl),
                 ratio(frames, renderer, swap)))
    print()
    para("The present alone (`BM_HostPresent`: a finished picture, then the swap, its completion and "
          "glFinish), and the raw-EGL arm at 1920 x 1080, two packed streams, with each way of presenting:")
    print()
    print("| | 640 x 480 | 1280 x 720 | 1920 x 1080 |")
    print("|---|---|---|---|")
    print("| host's present | %s |" % " | ".join(
        "%.1f µs" % (1000 * median_ms(present, "BM_HostPresent/w:%d/h:%d/real_time" % s)) for s in SIZES))
    print()
    print("| raw EGL, 1920 x 1080, two streams | per frame |")
    print("|---|---|")
    for arg, label in ((0, "no present"), (1, "copy (a blit of the whole buffer)"), (2, "swap (two buffers trade places)")):
        print("| %s | %.1f ms |" % (label, median_ms(
            present, "BM_RawEgl/w:1920/h:1080/padded:0/streams:2/present:%d/real_time" % arg)))
    print()
    para("Delivery-to-present latency (`BM_Latency`): 30 frames per second on each stream (the remote "
          "one half an interval after the local one), 4 s per row; from `DeliverFrame` to the completed "
          "swap that first shows the frame. Never shown: frames released by the backlog or replaced "
          "before any draw, of those delivered. CPU and GL calls per presented picture (GL calls "
          "counted by the host's recorder in a further second).")
    print()
    print("| size | streams | local p50 / p99 | remote p50 / p99 | never shown | pictures/s | main-thread CPU per picture | GL calls per picture |")
    print("|---|---|---|---|---|---|---|---|")
    for w, h in SIZES:
        for arg, label in STREAMS:
            e = latency["BM_Latency/w:%d/h:%d/streams:%d/iterations:1/manual_time" % (w, h, arg)][0]
            local = "%.1f / %.1f ms" % (e["local_p50_ms"], e["local_p99_ms"]) if "local_p50_ms" in e else "–"
            remote = "%.1f / %.1f ms" % (e["remote_p50_ms"], e["remote_p99_ms"]) if "remote_p50_ms" in e else "–"
            print("| %d x %d | %s | %s | %s | %d of %d | %.1f | %.2f ms | %.1f |"
                  % (w, h, label, local, remote, e["never_shown"], e["delivered"], e["presented_fps"],
                     e["main_cpu_ms_per_present"], e["gl_calls_per_present"]))
    print()
    para("The engine thread's share of a delivery (640 x 480): `DeliverFrame` against the frame's own "
          "`copyFrame`.")
    print()
    print("| copy | DeliverFrame | ÷ copyFrame | hand-off |")
    print("|---|---|---|---|")
    for arg, label in ((0, "shared planes"), (1, "real copy")):
        d = deliver["BM_DeliverFrame/real_copy:%d/manual_time" % arg][0]["per_frame_ns"]
        c = deliver["BM_CopyFrame/real_copy:%d/manual_time" % arg][0]["per_frame_ns"]
        print("| %s | %s | %.2f | %s |" % (label, ns(d), d / c, ns(d - c)))
    print()
    para("A stalled main thread (`BM_StalledBacklog`): 1920 x 1080 frames at 30 per second on each "
          "stream while the main thread runs no callbacks.")
    print()
    print("| stall | waiting copies | waiting MiB | growth after the bound | caught up in |")
    print("|---|---|---|---|---|")
    for stall in (1000, 3000):
        e = deliver["BM_StalledBacklog/stall_ms:%d/iterations:1/real_time" % stall][0]
        print("| %d s | %d | %.1f | %.0f MiB/s | %.0f ms |"
              % (stall // 1000, e["peak_waiting"], e["peak_MiB"], e["growth_MiB_per_s"], e["drain_ms"]))


def ns(value):
    return "%.0f ns" % value if value < 1000 else "%.1f µs" % (value / 1000)


if __name__ == "__main__":
    main()
