"""A while loop counting to n."""
import sys


def run(n):
    i = 0
    while i < n:
        i = i + 1
    return i


print(run(int(sys.argv[1])))
