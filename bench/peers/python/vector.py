"""w = v*2+1 with numpy on a vector of 1,000,000 numbers, reps times."""
import sys

import numpy as np


def run(reps):
    v = np.ones(1000000)
    w = np.zeros(1)
    for _ in range(reps):
        w = v * 2 + 1
    return len(w)


print(run(int(sys.argv[1])))
