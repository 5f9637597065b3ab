#!/usr/bin/env bash
# Replays a fuzz target's seed corpus, then fuzzes it for a fixed number of runs.
#   run_target.sh <target binary> <seed corpus folder> <runs>
# A count, not a time: the suite fuzzes as much on a busy machine as on a quiet one, and no
# more than it needs to (bench/fuzz runs the targets long).
# New inputs go to a scratch folder, so the seed corpus stays as committed; an
# input that fails is kept next to the binary and named in the output.
set -euo pipefail
target=$1 corpus=$2 runs=$3
name=$(basename "$target")
artifacts=$(dirname "$target")/artifacts
mkdir -p "$artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The time limit is generous: on a busy machine a quick input can wait seconds for a core.
options=(-timeout=60 -rss_limit_mb=2048 -artifact_prefix="$artifacts/$name-")
echo "== replaying $(find "$corpus" -type f | wc -l) seed inputs"
"$target" "${options[@]}" -runs=0 "$corpus"
echo "== fuzzing for ${runs} runs"
"$target" "${options[@]}" -runs="$runs" -print_final_stats=1 "$scratch" "$corpus"
