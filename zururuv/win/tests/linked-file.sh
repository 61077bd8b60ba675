#!/usr/bin/env bash
# linked-file.sh FOLDER PROGRAM ARGS...: makes FOLDER with target/target.txt ("old text") and
# link.txt, a symbolic link to it, runs the program with ZURURUV_LINK_FOLDER set to FOLDER, then
# checks on this side that link.txt is still the link and removes it all.
set -euo pipefail
folder=$1
shift
rm -rf "$folder"
mkdir -p "$folder/target"
trap 'rm -rf "$folder"' EXIT
printf 'old text' >"$folder/target/target.txt"
ln -s target/target.txt "$folder/link.txt"
status=0
ZURURUV_LINK_FOLDER=$folder "$@" || status=$?
if [ ! -L "$folder/link.txt" ] || [ "$(readlink "$folder/link.txt")" != target/target.txt ]; then
  echo "link.txt is no longer the link to target/target.txt" >&2
  status=1
fi
exit $status
