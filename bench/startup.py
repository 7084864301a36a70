#!/usr/bin/env python3
"""Start-up of the workbench's shell: CPU time of `veldrane-host shell` with nothing
to run (a bare shell) and with `menu on_start` (building the menus and running the
start-up script), each the least of several runs, and their ratio.

    python3 bench/startup.py [HOST ...]     (default: build/bin/veldrane-host)
"""
import os
import resource
import subprocess
import sys


def cpu(cmd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    hosts = sys.argv[1:] or [os.path.join(root, 'build', 'bin', 'veldrane-host')]
    for host in hosts:
        bare = min(cpu([host, 'shell']) for _ in range(9))
        full = min(cpu([host, 'shell', 'menu', 'on_start']) for _ in range(9))
        print('%s: bare shell %.1f ms, with menu and on_start %.1f ms, ratio %.2f'
              % (host, bare * 1e3, full * 1e3, full / bare if bare else float('nan')))


if __name__ == '__main__':
    main()
