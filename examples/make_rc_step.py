#!/usr/bin/env python3
"""Writes rc_step.zqdat: the transient response of an RC low-pass (R = 1k, C = 1u,
tau = 1 ms) to a 0-to-1 V step at 1 ms, sampled unevenly from 0 to 10 ms.
Its 10-90 % rise time is tau ln 9 = 2.1972 ms."""
import math

TAU = 1e-3
times = [0.0]
while times[-1] < 10e-3:
    t = times[-1]
    # finer steps just after the step, coarser later; never landing on a fixed grid
    step = 5e-6 if 1e-3 <= t < 1.5e-3 else 25e-6 * (1 + 0.3 * math.sin(len(times)))
    times.append(min(t + step, 10e-3))
times = sorted(set(times + [1e-3]))
vin = [0.0 if t < 1e-3 else 1.0 for t in times]
vout = [0.0 if t < 1e-3 else 1 - math.exp(-(t - 1e-3) / TAU) for t in times]

def row(kind, name, units, values):
    return "\t".join([kind, name, units] + ["%.17g" % v for v in values])

with open("rc_step.zqdat", "w") as f:
    f.write("VELDRANE DATA 1\ngroup\ttran1\ntitle\tRC low-pass, 1 V step at 1 ms, tau = 1 ms\n")
    f.write(row("real", "time", "Secs", times) + "\n")
    f.write(row("real", "vin", "V", vin) + "\n")
    f.write(row("real", "vout", "V", vout) + "\n")
    f.write("x\tvin\ttime\nx\tvout\ttime\n")
