#!/usr/bin/env python3
"""Writes the seeds of fuzz_ztone into tests/fuzz/corpus/ztone/: small valid Ztone outputs
(header, frequencies, name tables, complex f32 values, frequency fastest)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def name(text, field):
    raw = text.encode("utf-8")[: field - 1]
    return bytes([len(raw)]) + raw.ljust(field - 1, b" ")


def ztone(title, freqs, volts, currs, sources, gap=0):
    groups = max(len(sources), 1)
    tables = 84 + 4 * len(freqs) + 10 * len(volts) + 12 * len(currs) + 10 * len(sources)
    t = title.encode("utf-8")[:60]
    b = bytes(13) + bytes([len(t)]) + t.ljust(60, b" ")
    b += struct.pack("<5H", tables + gap, len(sources), len(freqs), len(volts), len(currs))
    b += b"".join(struct.pack("<f", f) for f in freqs)
    b += b"".join(name(v, 10) for v in volts) + b"".join(name(c, 12) for c in currs)
    b += b"".join(name(s, 10) for s in sources) + b"\xee" * gap
    for g in range(groups):
        for q in range(len(volts) + len(currs)):
            for f in range(len(freqs)):
                b += struct.pack("<ff", (g + 1) * 10 + q + 0.25 * f, f - g - 0.5 * q)
    return b


SEEDS = {
    "two-sources": ztone("CASE 7 NETWORK", [60, 120, 180, 300], ["BUS1", "BUS2"], ["BUS1.BUS2", "LOAD3"], ["SRC_A", "SRC_B"]),
    "no-sources": ztone("DEFAULT SOURCE", [60, 300, 420], ["N1"], ["N1.N2"], []),
    "gap-and-utf8": ztone("Напряжение", [50.0, 50.05, 250], ["Шина1"], ["A.B", "NODOT"], ["Ист"], gap=5),
    "one-point": ztone("", [60], ["V"], [], ["S"]),
}

if __name__ == "__main__":
    out = os.path.join(HERE, "corpus", "ztone")
    os.makedirs(out, exist_ok=True)
    for key, data in SEEDS.items():
        with open(os.path.join(out, key), "wb") as f:
            f.write(data)
