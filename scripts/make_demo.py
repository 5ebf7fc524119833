#!/usr/bin/env python3
"""Writes the demo record that ./run.sh opens: a three-phase fault recorded at a substation
feeder, as a COMTRADE (1999, ASCII) record examples/demo_fault.{cfg,dat,hdr}.

60 Hz, 3840 samples/s, 0.25 s. Phase-A-to-ground fault at 0.08 s: Va sags to 25 %, Ia jumps
to 10x load with a decaying DC offset; the breaker clears the fault at 0.18 s. Voltages carry
3 % 5th and 2 % 7th harmonics, currents 8 % 5th and 4 % 7th. Digital channels: trip, breaker open.
"""
import math
import os
import sys

F0, FS, T_END = 60.0, 3840.0, 0.25
T_FAULT, T_TRIP, T_CLEAR = 0.08, 0.12, 0.18
V_PEAK, I_PEAK = 7200.0 * math.sqrt(2), 400.0 * math.sqrt(2)
N = int(round(T_END * FS))
PHASES = {"A": 0.0, "B": -120.0, "C": 120.0}


def wave(t, peak, phase_deg, h5, h7):
    w = 2 * math.pi * F0 * t
    p = math.radians(phase_deg)
    return peak * (math.sin(w + p) + h5 * math.sin(5 * (w + p)) + h7 * math.sin(7 * (w + p)))


def voltage(ph, t):
    v = wave(t, V_PEAK, PHASES[ph], 0.03, 0.02)
    if T_FAULT <= t < T_CLEAR:
        v *= 0.25 if ph == "A" else 1.08
    return v


def current(ph, t):
    load = wave(t, I_PEAK, PHASES[ph] - 25.0, 0.08, 0.04)
    if t < T_FAULT:
        return load
    if t < T_CLEAR:
        if ph != "A":
            return load
        tf = t - T_FAULT
        p = math.radians(PHASES[ph] - 80.0)
        ac = 10 * I_PEAK * math.sin(2 * math.pi * F0 * t + p)
        dc = -10 * I_PEAK * math.sin(2 * math.pi * F0 * T_FAULT + p) * math.exp(-tf / 0.03)
        return ac + dc
    return 0.0  # breaker open: all three poles


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    channels = [("Va", "A", "V", voltage, "A"), ("Vb", "B", "V", voltage, "B"), ("Vc", "C", "V", voltage, "C"),
                ("Ia", "A", "A", current, "A"), ("Ib", "B", "A", current, "B"), ("Ic", "C", "A", current, "C")]
    times = [k / FS for k in range(N)]
    data = [[fn(ph, t) for t in times] for (_, _, _, fn, ph) in channels]
    scales = []
    for values in data:
        peak = max(abs(v) for v in values) or 1.0
        scales.append(peak * 1.05 / 32767.0)
    base = os.path.join(out_dir, "demo_fault")
    with open(base + ".cfg", "w", newline="\r\n") as f:
        f.write("Demo Substation,Feeder 12 Recorder,1999\n")
        f.write("8,6A,2D\n")
        for i, (name, ph, unit, _, _) in enumerate(channels):
            f.write(f"{i + 1},{name},{ph},Feeder 12,{unit},{scales[i]:.9g},0,0,-32767,32767,1,1,P\n")
        f.write("1,Trip,,Feeder 12,0\n")
        f.write("2,Breaker Open,,Feeder 12,0\n")
        f.write(f"{F0:g}\n1\n{FS:g},{N}\n")
        f.write("16/12/2026,10:15:00.000000\n16/12/2026,10:15:00.080000\nASCII\n1\n")
    with open(base + ".dat", "w", newline="\r\n") as f:
        for k, t in enumerate(times):
            samples = [str(int(round(data[c][k] / scales[c]))) for c in range(len(channels))]
            trip = 1 if t >= T_TRIP else 0
            opened = 1 if t >= T_CLEAR else 0
            f.write(f"{k + 1},{int(round(t * 1e6))},{','.join(samples)},{trip},{opened}\n")
    with open(base + ".hdr", "w", newline="\r\n") as f:
        f.write("Demo record made by VESK's example generator.\n")
        f.write("Phase A to ground fault on Feeder 12 at 80 ms, cleared at 180 ms.\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "examples"))
