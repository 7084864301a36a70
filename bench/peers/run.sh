#!/bin/sh
# Runs bench/peers/run.py; the options pass through (--host, --rounds, --only, --scale, --json).
exec python3 "$(dirname "$0")/run.py" "$@"
