"""Reads each element of a 10,000-element list of texts, reps times."""
import sys


def run(reps):
    v = ['abc'] * 10000
    t = ''
    for _ in range(reps):
        for i in range(10000):
            t = v[i]
    return len(t)


print(run(int(sys.argv[1])))
