#!/usr/bin/env python3
"""Fills in the long waveforms of the measurement-function scenarios in this folder.

Each scenario is written by hand; the vectors named in WAVEFORMS below are computed here
and written into the scenario's `groups`, replacing what is there. Every scenario file of
the folder is then written back in one layout (lists of numbers on one line), so running
this again after editing a scenario by hand changes nothing else.

    python3 make_waveforms.py        # rewrite the scenarios
    python3 make_waveforms.py --check # fail when a scenario is not as this script writes it
"""
import cmath
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def num(v):
    """A number as JSON keeps it: whole numbers without a fraction, others to 15 digits."""
    if v == int(v) and abs(v) < 1e15:
        return int(v)
    return float('%.15g' % v)


def cplx(values):
    return {"values": [num(v.real) for v in values], "imag": [num(v.imag) for v in values]}


def rc_step():
    # 1 - exp(-t / 1 ms), sampled every 50 us from 0 to 10 ms
    t = [i * 50e-6 for i in range(201)]
    return {
        "trc": {"values": [num(x) for x in t], "units": "s"},
        "rc": {"values": [num(1 - math.exp(-x / 1e-3)) for x in t], "units": "V", "x": "trc"},
    }


def pulse_train():
    # 0/5 V pulses every 1 us: low to 10 us, up over 5 us, high 15..30 us, down over 5 us,
    # low 35..50 us, up again 50..55 us, high to 70 us, down 70..75 us, low to 80 us
    corners = [(0, 0), (10, 0), (15, 5), (30, 5), (35, 0), (50, 0), (55, 5), (70, 5), (75, 0), (80, 0)]

    def at(t):
        for (t0, v0), (t1, v1) in zip(corners, corners[1:]):
            if t0 <= t <= t1:
                return v0 + (v1 - v0) * (t - t0) / (t1 - t0)

    return {
        "tp": {"values": [num(i * 1e-6) for i in range(81)], "units": "s"},
        "p": {"values": [num(at(i)) for i in range(81)], "units": "V", "x": "tp"},
    }


def first_order_filters():
    # 10 Hz to 100 kHz, 40 points a decade; corner 1 kHz
    f = [10 * 10 ** (i / 40) for i in range(161)]
    lp = [1 / (1 + 1j * x / 1e3) for x in f]
    hp = [(1j * x / 1e3) / (1 + 1j * x / 1e3) for x in f]
    return {
        "frequency": {"values": [num(x) for x in f], "units": "Hz"},
        "lp": dict(cplx(lp), units="V", x="frequency"),
        "hp": dict(cplx(hp), units="V", x="frequency"),
    }


def loop_response():
    # H(f) = 1010 / (jf (1 + jf/100) (1 + jf/10k)), 1 Hz to 100 kHz, 100 points a decade
    f = [10 ** (i / 100) for i in range(501)]
    h = [1010 / ((1j * x) * (1 + 1j * x / 100) * (1 + 1j * x / 1e4)) for x in f]
    return {
        "frequency": {"values": [num(x) for x in f], "units": "Hz"},
        "loop": dict(cplx(h), units="V", x="frequency"),
    }


def harmonic_sines():
    # 64 points over 4 ms: four whole cycles of 1 kHz, so every tone sits on a bin (250 Hz apart)
    t = [i * 62.5e-6 for i in range(64)]
    w = 2 * math.pi * 1e3
    one = [0.5 + math.sin(w * x) + 0.01 * math.sin(2 * w * x) for x in t]
    two = [math.sin(w * x) + 0.01 * math.sin(2 * w * x) + 0.02 * math.sin(3 * w * x) for x in t]
    return {
        "time": {"values": [num(x) for x in t], "units": "s"},
        "h2": {"values": [num(v) for v in one], "units": "V", "x": "time"},
        "h23": {"values": [num(v) for v in two], "units": "V", "x": "time"},
    }


# scenario file -> group name -> vectors to write
WAVEFORMS = {
    "rise_fall_times.json": {"tran1": rc_step},
    "first_order_filters.json": {"ac1": first_order_filters},
    "measure_rise_fall.json": {"tran1": pulse_train},
    "loop_margins.json": {"ac1": loop_response},
    "distortion_spectrum.json": {"tran1": harmonic_sines},
}


def layout(value, indent=0):
    """JSON with two-space indents, short objects and every list of scalars on one line."""
    pad = '  ' * indent
    flat = json.dumps(value, ensure_ascii=False)
    if isinstance(value, list) and all(not isinstance(v, (list, dict)) for v in value):
        return flat
    if isinstance(value, (list, dict)) and len(flat) + len(pad) <= 100:
        return flat
    if isinstance(value, dict):
        items = ['%s  %s: %s' % (pad, json.dumps(k, ensure_ascii=False), layout(v, indent + 1))
                 for k, v in value.items()]
        return '{\n' + ',\n'.join(items) + '\n' + pad + '}'
    if isinstance(value, list):
        items = ['%s  %s' % (pad, layout(v, indent + 1)) for v in value]
        return '[\n' + ',\n'.join(items) + '\n' + pad + ']'
    return flat


def main():
    check = '--check' in sys.argv[1:]
    stale = []
    for name in sorted(os.listdir(HERE)):
        if not name.endswith('.json'):
            continue
        path = os.path.join(HERE, name)
        with open(path, encoding='utf-8') as f:
            text = f.read()
        scenario = json.loads(text)
        for group_name, make in WAVEFORMS.get(name, {}).items():
            group = next(g for g in scenario['groups'] if g['name'] == group_name)
            group['vectors'].update(make())
        out = layout(scenario) + '\n'
        if out != text:
            stale.append(name)
            if not check:
                with open(path, 'w', encoding='utf-8') as f:
                    f.write(out)
    if check and stale:
        sys.exit('not as make_waveforms.py writes them: ' + ', '.join(stale))


if __name__ == '__main__':
    main()
