#!/bin/sh
# Fails when a C++ file under the given folders of <root> differs from what
# clang-format writes with the project's .clang-format, and names each place.
# usage: check_format.sh <style file> <root> <folder>...
# Exits 1 for a misformatted file, 2 when it cannot check.
style=$(realpath "$1") root=$2
shift 2
[ -f "$style" ] || { echo "no style file at $style" >&2; exit 2; }
cd "$root" || exit 2
command -v clang-format >/dev/null || { echo "clang-format is not installed (scripts/setup installs it)" >&2; exit 2; }
# An empty list would pass without checking anything.
[ -n "$(find "$@" -type f \( -name '*.h' -o -name '*.cpp' \) | head -n 1)" ] || { echo "no C++ files under $*" >&2; exit 2; }
find "$@" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z \
    | xargs -0 -n 64 -P 4 clang-format --dry-run --Werror --style="file:$style" || exit 1
