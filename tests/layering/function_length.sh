#!/bin/sh
# No function of the program (tests aside) runs over 100 lines: a longer one is told as its
# steps. universal-ctags finds the functions and where each ends; the test lists every one
# over the limit. Usage: function_length.sh SOURCE_DIR
set -eu
cd "$1"
long=$(ctags -R --languages=C,C++ --kinds-C=f --kinds-C++=f --fields=+ne -x --_xformat="%{end} %{line} %F %N" \
  --exclude=build* --exclude=tests --exclude=Testing --exclude=.git . |
  awk '{ n = $1 - $2 + 1; if (n > 100) print $3 ": " $4 " has " n " lines" }')
if [ -n "$long" ]; then
  echo "functions over 100 lines:"
  echo "$long"
  exit 1
fi
found=$(ctags -R --languages=C++ --kinds-C++=f -x --_xformat="%N" --exclude=build* --exclude=tests --exclude=.git app | wc -l)
# Without ctags or with the sources elsewhere nothing would be found: that is no pass.
[ "$found" -gt 1000 ] || { echo "only $found functions found under app/"; exit 1; }
