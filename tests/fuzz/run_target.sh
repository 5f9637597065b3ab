#!/usr/bin/env bash
# Replays a fuzz target's seed corpus, then fuzzes it for a few seconds.
#   run_target.sh <target binary> <seed corpus folder> <seconds>
# New inputs go to a scratch folder, so the seed corpus stays as committed; an
# input that fails is kept next to the binary and named in the output.
set -euo pipefail
target=$1 corpus=$2 seconds=$3
name=$(basename "$target")
artifacts=$(dirname "$target")/artifacts
mkdir -p "$artifacts"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The time limit is generous: on a busy machine a quick input can wait seconds for a core.
options=(-timeout=60 -rss_limit_mb=2048 -artifact_prefix="$artifacts/$name-")
echo "== replaying $(find "$corpus" -type f | wc -l) seed inputs"
"$target" "${options[@]}" -runs=0 "$corpus"
echo "== fuzzing for ${seconds} s"
"$target" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 "$scratch" "$corpus"
