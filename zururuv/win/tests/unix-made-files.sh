#!/usr/bin/env bash
# unix-made-files.sh FOLDER PROGRAM ARGS...: makes FOLDER with files that Wine cannot make, runs the
# program with ZURURUV_UNIX_FOLDER set to FOLDER, then checks on this side that the links are still
# the links, and removes it all. In FOLDER:
#   target/target.txt ("old text") and link.txt, a symbolic link to it;
#   long-link.txt, a link to target/<100 d>/<100 e>/<60 t>.txt ("old text"), a path of more than
#     265 characters from the Windows side;
#   nowhere.txt, a link to target/missing.txt, which does not exist;
#   case/A.txt ("upper") and case/a.txt ("lower"), two names that differ only in case.
set -euo pipefail
folder=$1
shift
rm -rf "$folder"
long=target/$(printf 'd%.0s' $(seq 100))/$(printf 'e%.0s' $(seq 100))
mkdir -p "$folder/$long" "$folder/case"
trap 'rm -rf "$folder"' EXIT
long=$long/$(printf 't%.0s' $(seq 60)).txt
printf 'old text' >"$folder/target/target.txt"
printf 'old text' >"$folder/$long"
printf 'upper' >"$folder/case/A.txt"
printf 'lower' >"$folder/case/a.txt"
ln -s target/target.txt "$folder/link.txt"
ln -s "$long" "$folder/long-link.txt"
ln -s target/missing.txt "$folder/nowhere.txt"
status=0
ZURURUV_UNIX_FOLDER=$folder "$@" || status=$?
for link in link.txt:target/target.txt long-link.txt:$long; do
  name=${link%%:*}
  if [ ! -L "$folder/$name" ] || [ "$(readlink "$folder/$name")" != "${link#*:}" ]; then
    echo "$name is no longer the link to ${link#*:}" >&2
    status=1
  fi
done
exit $status
