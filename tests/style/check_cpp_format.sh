#!/usr/bin/env bash
# Fails, naming the files, when any C++ file of the tree differs from what clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/../.."
mapfile -d '' files < <(find shell runtime services tests bench -type f \
  \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print0)
unformatted=()
for file in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then unformatted+=("$file"); fi
done
if ((${#unformatted[@]})); then
  printf 'not formatted (clang-format -i FILE):\n' >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "${#files[@]} C++ files formatted"
