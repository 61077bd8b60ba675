#!/usr/bin/env bash
# readonly-folder.sh FOLDER PROGRAM ARGS...: makes FOLDER with old.txt ("old text") in it, makes the
# folder read-only, runs the program with ZURURUV_READONLY_FOLDER set to it, and undoes it all.
# As root, permissions do not bind: the folder is then made immutable. Exit 77 when neither works.
set -euo pipefail
folder=$1
shift
cleanup() {
  chattr -i "$folder" 2>/dev/null || true
  chmod -R u+w "$folder" 2>/dev/null || true
  rm -rf "$folder"
}
cleanup
mkdir -p "$folder"
printf 'old text' >"$folder/old.txt"
trap cleanup EXIT
chmod a-w "$folder"
if touch "$folder/probe" 2>/dev/null; then
  rm -f "$folder/probe"
  if ! chattr +i "$folder" 2>/dev/null || touch "$folder/probe" 2>/dev/null; then
    echo "cannot make a read-only folder here"
    exit 77
  fi
fi
ZURURUV_READONLY_FOLDER=$folder "$@"
