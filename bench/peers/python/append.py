"""Grows a text to 100,000 characters one character at a time, reps times."""
import sys


def run(reps):
    s = ''
    for _ in range(reps):
        s = ''
        for _ in range(100000):
            s += 'x'
    return len(s)


print(run(int(sys.argv[1])))
