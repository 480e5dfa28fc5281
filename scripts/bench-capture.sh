#!/usr/bin/env bash
# Runs the clipboard capture benchmark (bursts, streams, owner storm, a long day) on a virtual display.
#   scripts/bench-capture.sh [STREAM_COPIES [LONG_DAY_COPIES]]
exec "$(dirname "$0")/bench-desktop.sh" --program bench_capture "$@"
