#!/usr/bin/python3
"""The run's time on `tavir serve` with 50 clients polling and 10 event streams against `tavir run`
on the command line, for the same demo period on copies of one database (each writes its
novelties, report and lines export). The web run's time is the server's own measure, from the
run's start to its report; the command line's is the whole process. Prints the times of each round,
the web run's without any client beside them, and the medians' ratio; exits 1 when the web run
under load is more than 10 % slower than the command line.

    bench/serve_load.py BUILD/tavir [EMPLOYEES] [REPEAT]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "serve"))
import load_test  # noqa: E402
import serve_support as ss  # noqa: E402


def main():
    tavir = sys.argv[1]
    employees = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    repeat = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    work = tempfile.mkdtemp(prefix="tb")
    try:
        db = ss.make_demo(tavir, os.path.join(work, "d"), employees=employees)
        cli, alone, web = [], [], []
        for i in range(repeat):
            copy = os.path.join(work, f"c{i}.db")
            shutil.copy(db, copy)
            start = time.monotonic()
            subprocess.run([tavir, "run", "--db", copy, *sum(([f"--{k}", v] for k, v in ss.DEMO_PERIOD.items()), []),
                            "--device", "preview", "--no-print", "--quiet", "--again",
                            "--preview-dir", os.path.join(work, f"p{i}"),
                            "--lines-csv", os.path.join(work, f"l{i}.csv")],
                           check=True, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
            cli.append(time.monotonic() - start)
            copy = os.path.join(work, f"a{i}.db")
            shutil.copy(db, copy)
            alone.append(load_test.load(tavir, copy, 0, 0)[0])
            copy = os.path.join(work, f"w{i}.db")
            shutil.copy(db, copy)
            seconds, requests, failures, _, _ = load_test.load(tavir, copy, 50, 10)
            web.append(seconds)
            print(f"round {i + 1}: command line {cli[-1]:.2f} s, web alone {alone[-1]:.2f} s, "
                  f"web under load {seconds:.2f} s ({requests} requests, {len(failures)} failed)")
        c, a, w = statistics.median(cli), statistics.median(alone), statistics.median(web)
        print(f"median: command line {c:.2f} s, web alone {a:.2f} s, web under load {w:.2f} s; "
              f"under load / command line {w / c:.2f}, under load / alone {w / a:.2f}")
        sys.exit(0 if w <= c * 1.10 else 1)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
