"""Calls a function with one argument that does nothing, n times."""
import sys


def noop(x):
    pass


def run(n):
    for _ in range(n):
        noop(1)
    return n


print(run(int(sys.argv[1])))
