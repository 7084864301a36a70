"""A counting loop joining a text and the loop number."""
import sys


def run(n):
    s = ''
    for i in range(1, n + 1):
        s = 'item' + str(i)
    return len(s)


print(run(int(sys.argv[1])))
