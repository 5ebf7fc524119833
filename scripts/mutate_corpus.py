#!/usr/bin/env python3
"""Hostile-input run: mutates the shared test files and runs `vesk info` and `vesk load` on each
mutant under the sanitizer build, with a time and memory limit per run.

    scripts/mutate_corpus.py [--vesk build/asan/vesk] [--per-format 500] [--jobs 2]

Mutants per format: truncations, bit flips, byte runs overwritten, 1/2/4/8-byte fields set to
extremes (0, -1, 0x7fff..., 0x8000...), and for text headers (.cfg) and line-based formats numeric
fields replaced by extreme numbers and lines dropped, doubled or cut. A run fails when the sanitizer reports, the
program dies by a signal, exceeds the time limit (a hang) or the memory limit. The summary gives
runs, crashes, hangs, peak memory and the exit codes seen; failing mutants are kept in
WORK/failures with the command's output. Exit status 0 only when no run failed.

Seeds are the real files in ../shared/testdata plus the fuzz corpora of single-file formats
(tests/fuzz/corpus). A new reader joins by adding a row to FORMATS.
"""
import argparse
import collections
import concurrent.futures
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHARED = os.path.join(os.path.dirname(ROOT), "shared", "testdata")
FUZZ = os.path.join(ROOT, "tests", "fuzz", "corpus")

# name -> (seed globs, mutated member). A COMTRADE seed is its .cfg; the .dat/.hdr beside it are
# copied with it and either the .cfg or the .dat is mutated.
FORMATS = {
    "comtrade": ([f"{SHARED}/comtrade/*.cfg", f"{SHARED}/comtrade/*.CFG", f"{SHARED}/comtrade/*.cff"], "pair"),
    "pl4": ([f"{SHARED}/pl4/*.pl4", f"{FUZZ}/pl4/*"], "file:.pl4"),
    "pqdif": ([f"{SHARED}/pqdif/*.pqd", f"{FUZZ}/pqdif/*"], "file:.pqd"),
    "korvel": ([f"{FUZZ}/korvel/*"], "file:.sto"),
    "ztone": ([f"{FUZZ}/ztone/*"], "file:.out"),
    "fluke-curve": ([f"{FUZZ}/fluke_curve/*"], "file:.cur"),
    "sos": ([f"{FUZZ}/sos/*"], "file:.sos"),
    "fluke41": ([f"{FUZZ}/fluke41/*"], "file:.f41"),
    "veloran": ([f"{FUZZ}/veloran/*"], "file:.sho"),
    "dranetz": ([f"{FUZZ}/dranetz/*"], "file:.drz"),
    "dadisp": ([f"{FUZZ}/dadisp/*"], "file:.DAT"),
    "pelsa": ([f"{FUZZ}/pelsa/*"], "file:.csv"),
    "columns": ([f"{FUZZ}/columns/*"], "file:.csv"),
}

# Line-based formats: their mutants are mostly edited lines (numbers, drops, doubles, cuts).
TEXT_FORMATS = {"dranetz", "dadisp", "pelsa", "columns"}

EXTREMES = {
    1: [b"\x00", b"\xff", b"\x7f", b"\x80"],
    2: [b"\x00\x00", b"\xff\xff", b"\xff\x7f", b"\x00\x80"],
    4: [b"\x00\x00\x00\x00", b"\xff\xff\xff\xff", b"\xff\xff\xff\x7f", b"\x00\x00\x00\x80",
        struct.pack("<i", 100000), struct.pack("<i", 1 << 28)],
    8: [b"\x00" * 8, b"\xff" * 8, b"\xff" * 7 + b"\x7f", struct.pack("<d", float("nan")),
        struct.pack("<d", 1e308), struct.pack("<d", -1e308), struct.pack("<d", 1e-320)],
}
TEXT_EXTREMES = ["0", "-1", "2147483647", "2147483648", "99999999999999999999", "-2147483649",
                 "1e308", "1e-320", "nan", "inf", "", "0x10", "1.5", "100000", "65536"]


def glob_all(patterns):
    import glob
    out = []
    for p in patterns:
        out.extend(sorted(f for f in glob.glob(p) if os.path.isfile(f)))
    return out


def mutate_binary(data, rng):
    b = bytearray(data)
    kind = rng.choice(["truncate", "flip", "extreme", "extreme", "extreme", "run", "splice"])
    if kind == "truncate" or not b:
        cut = rng.choice([0, 1, rng.randrange(len(b) + 1), len(b) // 2, max(len(b) - 1, 0)])
        return bytes(b[:cut]), f"truncate@{cut}"
    if kind == "flip":
        n = rng.choice([1, 1, 2, 8, 64])
        for _ in range(n):
            i = rng.randrange(len(b))
            b[i] ^= 1 << rng.randrange(8)
        return bytes(b), f"flip{n}"
    if kind == "extreme":
        width = rng.choice([1, 2, 4, 4, 4, 8])
        # Headers hold the counts and sizes: aim half the hits at the first 2 KB.
        span = min(len(b), 2048) if rng.random() < 0.5 else len(b)
        i = rng.randrange(max(span - width, 1)) & ~(width - 1 if rng.random() < 0.7 else 0)
        v = rng.choice(EXTREMES[width])
        b[i:i + width] = v[:max(0, min(width, len(b) - i))]
        return bytes(b), f"extreme{width}@{i}"
    if kind == "run":
        i = rng.randrange(len(b))
        n = rng.choice([16, 256, 4096])
        b[i:i + n] = bytes([rng.choice([0, 0xff, rng.randrange(256)])]) * min(n, len(b) - i)
        return bytes(b), f"run{n}@{i}"
    i, j = sorted(rng.randrange(len(b) + 1) for _ in range(2))
    k = rng.randrange(len(b) + 1)
    return bytes(b[:k] + b[i:j] + b[k:]), f"splice{i}-{j}@{k}"


NUMBER = re.compile(rb"-?\d+(?:\.\d+)?(?:[eE][-+]?\d+)?")


def mutate_text(data, rng):
    lines = data.split(b"\n")
    kind = rng.choice(["number", "number", "number", "drop", "double", "cut", "binary"])
    if kind == "number":
        # Counts live on the first lines: weight them.
        li = rng.randrange(min(len(lines), 3)) if rng.random() < 0.5 else rng.randrange(len(lines))
        nums = list(NUMBER.finditer(lines[li]))
        if nums:
            m = rng.choice(nums)
            v = rng.choice(TEXT_EXTREMES).encode()
            lines[li] = lines[li][:m.start()] + v + lines[li][m.end():]
            return b"\n".join(lines), f"number line {li + 1} -> {v.decode() or 'empty'}"
    if kind == "drop" and len(lines) > 1:
        li = rng.randrange(len(lines))
        del lines[li]
        return b"\n".join(lines), f"drop line {li + 1}"
    if kind == "double":
        li = rng.randrange(len(lines))
        lines.insert(li, lines[li] * rng.choice([1, 2, 50]))
        return b"\n".join(lines), f"double line {li + 1}"
    if kind == "cut":
        li = rng.randrange(len(lines))
        lines[li] = lines[li][: rng.randrange(len(lines[li]) + 1)]
        return b"\n".join(lines), f"cut line {li + 1}"
    return mutate_binary(data, rng)


def make_mutants(fmt, n, work, rng):
    patterns, member = FORMATS[fmt]
    seeds = glob_all(patterns)
    if not seeds:
        return []
    out = []
    for k in range(n):
        seed = seeds[k % len(seeds)]
        d = os.path.join(work, "mutants", fmt, f"{k:05d}")
        os.makedirs(d)
        base = os.path.basename(seed)
        if member == "pair":
            stem, ext = os.path.splitext(base)
            siblings = [os.path.join(os.path.dirname(seed), stem + e) for e in
                        (".dat", ".DAT", ".hdr", ".HDR", ".inf", ".INF")]
            for s in siblings:
                if os.path.exists(s):
                    shutil.copyfile(s, os.path.join(d, os.path.basename(s)))
            dat = [s for s in siblings if s.lower().endswith(".dat") and os.path.exists(s)]
            if ext.lower() == ".cfg" and dat and rng.random() < 0.4:
                target = os.path.join(d, os.path.basename(dat[0]))
                with open(dat[0], "rb") as f:
                    data, how = mutate_binary(f.read(), rng)
                with open(target, "wb") as f:
                    f.write(data)
                shutil.copyfile(seed, os.path.join(d, base))
                how = "dat " + how
            else:
                with open(seed, "rb") as f:
                    raw = f.read()
                data, how = (mutate_text if ext.lower() == ".cfg" else mutate_binary)(raw, rng)
                with open(os.path.join(d, base), "wb") as f:
                    f.write(data)
                how = "cfg " + how if ext.lower() == ".cfg" else how
            path = os.path.join(d, base)
        else:
            ext = member.split(":", 1)[1]
            name = base if base.lower().endswith(ext) else base + ext
            with open(seed, "rb") as f:
                data, how = (mutate_text if fmt in TEXT_FORMATS else mutate_binary)(f.read(), rng)
            path = os.path.join(d, name)
            with open(path, "wb") as f:
                f.write(data)
        out.append((fmt, path, f"{base}: {how}"))
    return out


SANITIZER_REPORT = re.compile(r"ERROR: (Address|Leak|Memory|Thread)Sanitizer|runtime error:|"
                              r"AddressSanitizer:DEADLYSIGNAL|hard rss limit exceeded")


def run_one(vesk, command, path, timeout, mem_mb, env):
    argv = [vesk, command, path] + (["--json"] if command == "load" else [])
    start = time.monotonic()
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        p = subprocess.Popen(argv, stdout=out, stderr=err, stdin=subprocess.DEVNULL, env=env,
                             start_new_session=True)
        timed_out = threading.Event()

        def kill():
            timed_out.set()
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

        timer = threading.Timer(timeout, kill)
        timer.start()
        _, status, usage = os.wait4(p.pid, 0)
        timer.cancel()
        p.returncode = os.waitstatus_to_exitcode(status)
        seconds = time.monotonic() - start
        err.seek(0)
        text = err.read(200000).decode("utf-8", "replace")
    peak_mb = usage.ru_maxrss / 1024.0
    verdict = "ok"
    if timed_out.is_set():
        verdict = "hang"
    elif SANITIZER_REPORT.search(text) or p.returncode < 0:
        verdict = "crash"
    elif peak_mb > mem_mb:
        verdict = "memory"
    return verdict, p.returncode, seconds, peak_mb, text


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--vesk", default=os.path.join(ROOT, "build", "asan", "vesk"))
    ap.add_argument("--per-format", type=int, default=500)
    ap.add_argument("--formats", default=",".join(FORMATS))
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--timeout", type=float, default=20.0, help="seconds per run")
    ap.add_argument("--mem-mb", type=float, default=1024.0, help="peak resident memory per run")
    ap.add_argument("--seed", type=int, default=17)
    ap.add_argument("--work", help="folder for mutants and failures (default: a new temporary one)")
    args = ap.parse_args()
    if not os.access(args.vesk, os.X_OK):
        sys.exit(f"mutate_corpus: no program at {args.vesk} (build the asan preset or give --vesk)")

    work = args.work or tempfile.mkdtemp(prefix="vesk-mutants-")
    shutil.rmtree(os.path.join(work, "mutants"), ignore_errors=True)
    rng = random.Random(args.seed)
    jobs = []
    for fmt in args.formats.split(","):
        jobs += make_mutants(fmt, args.per_format, work, rng)

    env = dict(os.environ)
    # The sanitizer's own limit catches a blow-up before the machine feels it; leaks count as crashes.
    env["ASAN_OPTIONS"] = (f"hard_rss_limit_mb={int(args.mem_mb)}:detect_leaks=1:abort_on_error=0:"
                           "allocator_may_return_null=0:" + env.get("ASAN_OPTIONS", ""))
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1:" + env.get("UBSAN_OPTIONS", "")
    env.setdefault("HOME", work)

    stats = collections.defaultdict(lambda: {"runs": 0, "crash": 0, "hang": 0, "memory": 0,
                                             "peak_mb": 0.0, "max_s": 0.0, "codes": collections.Counter()})
    failures = []
    lock = threading.Lock()
    done = [0]
    total = len(jobs) * 2

    def task(job, command):
        fmt, path, how = job
        verdict, code, seconds, peak, text = run_one(args.vesk, command, path, args.timeout, args.mem_mb, env)
        with lock:
            s = stats[(fmt, command)]
            s["runs"] += 1
            s["codes"][code] += 1
            s["peak_mb"] = max(s["peak_mb"], peak)
            s["max_s"] = max(s["max_s"], seconds)
            if verdict != "ok":
                s[verdict] += 1
                failures.append((verdict, fmt, command, path, how, code, seconds, peak, text))
            done[0] += 1
            if done[0] % 200 == 0:
                print(f"  {done[0]}/{total} runs", file=sys.stderr, flush=True)

    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(task, j, c) for j in jobs for c in ("info", "load")]
        for f in futures:
            f.result()

    faildir = os.path.join(work, "failures")
    for n, (verdict, fmt, command, path, how, code, seconds, peak, text) in enumerate(failures):
        d = os.path.join(faildir, f"{n:04d}-{verdict}-{fmt}-{command}")
        shutil.copytree(os.path.dirname(path), d)
        with open(os.path.join(d, "REPORT.txt"), "w") as f:
            f.write(f"{verdict}: vesk {command} {os.path.basename(path)}\nmutation: {how}\n"
                    f"exit {code}, {seconds:.1f} s, {peak:.0f} MB\n\n{text}")

    print(f"{'format':10} {'command':7} {'runs':>5} {'crash':>5} {'hang':>5} {'>mem':>5} "
          f"{'peak MB':>8} {'max s':>6}  exit codes")
    totals = collections.Counter()
    for (fmt, command), s in sorted(stats.items()):
        codes = ", ".join(f"{c}:{k}" for c, k in sorted(s["codes"].items()))
        print(f"{fmt:10} {command:7} {s['runs']:5} {s['crash']:5} {s['hang']:5} {s['memory']:5} "
              f"{s['peak_mb']:8.0f} {s['max_s']:6.1f}  {codes}")
        for key in ("runs", "crash", "hang", "memory"):
            totals[key] += s[key]
    peak = max((s["peak_mb"] for s in stats.values()), default=0.0)
    slowest = max((s["max_s"] for s in stats.values()), default=0.0)
    print(f"total: {totals['runs']} runs, {totals['crash']} crashes, {totals['hang']} hangs "
          f"(> {args.timeout:g} s), {totals['memory']} over {args.mem_mb:g} MB; peak {peak:.0f} MB, "
          f"slowest {slowest:.1f} s; mutants in {work}")
    for verdict, fmt, command, path, how, code, seconds, peak_mb, text in failures[:20]:
        first = next((l for l in text.splitlines() if SANITIZER_REPORT.search(l)), text.strip()[-200:])
        print(f"  {verdict}: {fmt} {command} ({how}): {first}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
