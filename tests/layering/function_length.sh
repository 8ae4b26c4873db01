#!/bin/sh
# No function of the program (tests aside) runs over 100 lines: a longer one is told as its
# steps. universal-ctags finds the functions and where each ends; the test lists every one
# over the limit. Usage: function_length.sh SOURCE_DIR
set -eu
cd "$1"
# The program's files: every C and C++ file but the tests and the build folders at the top
# (a pattern on names alone would also drop program files named like them).
program_files() {
  find . \( -path ./tests -o -path './build*' -o -path ./Testing -o -path ./.git \) -prune -o \
    -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print
}
long=$(program_files | ctags -L - --languages=C,C++ --kinds-C=f --kinds-C++=f --fields=+ne -x \
  --_xformat="%{end} %{line} %F %N" |
  awk '{ n = $1 - $2 + 1; if (n > 100) print $3 ": " $4 " has " n " lines" }')
if [ -n "$long" ]; then
  echo "functions over 100 lines:"
  echo "$long"
  exit 1
fi
found=$(program_files | grep '^\./app/' | ctags -L - --languages=C++ --kinds-C++=f -x --_xformat="%N" | wc -l)
# Without ctags or with the sources elsewhere nothing would be found: that is no pass.
[ "$found" -gt 1000 ] || { echo "only $found functions found under app/"; exit 1; }
