#!/bin/sh
# The layers include one way only: each folder may include its own files and
# those of the folders below it, never one above. From the bottom:
#
#   platform/      the PC services and the two machines behind them
#   kit/core/      DoorInfo, the run's end, the clock, the environment, the
#                  file tests, the debug log
#   kit/console/   the local screen, detection, text helpers
#   kit/io/        the FOSSIL port, output, key input and the watch, the
#                  status bar
#   kit/bbs/       drop files, nodes, the kit's start-up
#   kit/           what spans the whole kit (its reset)
#   app/           the door
#
# Nothing of tests/, fuzz/ or bench/ is included by any of them. Prints each
# include that points up, with its place, and fails when there is one.
# Usage: include_order.sh [SOURCE_DIR]
set -eu
cd "${1:-.}"

find platform kit app -name '*.h' -o -name '*.cpp' | sort |
  xargs grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' |
  awk '
    function rank(path) {
      if (path ~ /^platform\//) return 0
      if (path ~ /^kit\/core\//) return 1
      if (path ~ /^kit\/console\//) return 2
      if (path ~ /^kit\/io\//) return 3
      if (path ~ /^kit\/bbs\//) return 4
      if (path ~ /^kit\//) return 5
      if (path ~ /^app\//) return 6
      return 99  # tests, fuzz, bench, or a name of no layer
    }
    {
      split($0, part, ":")
      file = part[1]
      line = part[2]
      included = $0
      sub(/^[^"]*"/, "", included)
      sub(/".*$/, "", included)
      if (rank(included) > rank(file)) {
        printf "%s:%s: includes %s, which is above it\n", file, line, included
        bad++
      }
    }
    END {
      if (bad) {
        printf "%d includes point up the layers (platform, kit/core, kit/console, kit/io, kit/bbs, kit, app)\n", bad
        exit 1
      }
    }'
