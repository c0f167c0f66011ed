#!/usr/bin/env bash
# Writes Debian's stb_image.h ($1) with our patches applied to $2, for the
# renderer to compile instead of the header itself. The patches are written
# against the header libstb-dev ships in Debian 12 (stb_image v2.27) and must
# apply exactly: any other header stops the build here, rather than building
# a decoder that misses a mend.
#
#   tools/stb/patch_stb_image.sh /usr/include/stb/stb_image.h BUILD/stb_image/stb/stb_image.h
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 2 ] || { echo "usage: $0 SOURCE_HEADER OUTPUT_HEADER" >&2; exit 2; }
source_header=$1
output=$2
version_line='/* stb_image - v2.27 - public domain image loader'
fail() { echo "error: stb_image.h: $*" >&2; exit 1; }

[ -f "$source_header" ] || fail "$source_header is missing (install libstb-dev)"
command -v patch >/dev/null || fail "the patch program is missing (install patch)"
head -n 1 "$source_header" | grep -qF "$version_line" \
  || fail "$source_header is not stb_image v2.27, which tools/stb/*.patch are written for: $(head -n 1 "$source_header")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_header" "$work/stb_image.h"
# Every patch here, in name order: the build lists the same ones as its inputs.
for p in "$here"/*.patch; do
  (cd "$work" && patch --batch --forward --fuzz=0 --no-backup-if-mismatch -s -p1 < "$p") \
    || fail "$(basename "$p") does not apply to $source_header"
done
mkdir -p "$(dirname "$output")"
# Moved into place whole, so a failed run never leaves a header that looks current.
mv "$work/stb_image.h" "$output.tmp"
mv "$output.tmp" "$output"
