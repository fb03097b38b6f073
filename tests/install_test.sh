#!/bin/sh
# install_test.sh BUILD_DIR: installs the build into a temporary prefix and checks
# that the five programs, their man pages and the completion of swdsetup are
# there, that each page renders without a warning, that the swdsetup page shows
# each command's optional flag as --help does, and that the completion loads in
# bash and completes `swdsetup se` to `set`.
set -eu
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
fail=0
for p in DSWSTRT backout swdsetup PKZIP.EXE PKUNZIP.EXE; do
  [ -x "$prefix/bin/$p" ] || { echo "missing: bin/$p"; fail=1; }
  page="$prefix/share/man/man1/$p.1"
  if [ ! -f "$page" ]; then
    echo "missing: share/man/man1/$p.1"; fail=1; continue
  fi
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  if command -v man >/dev/null; then
    warnings="$warnings$(MANWIDTH=80 man -l --warnings "$page" 2>&1 >/dev/null)"
  fi
  [ -z "$warnings" ] || { echo "$p.1: $warnings"; fail=1; }
done
# Each swdsetup command with an optional flag shows it in the page as --help
# does, placeholders in lower case ("diff n [--stat]").
page_lines=$(groff -man -Tascii -P-cbou "$prefix/share/man/man1/swdsetup.1" 2>/dev/null | sed 's/^ *//')
forms=$("$prefix/bin/swdsetup" --help | sed -n 's/^  swdsetup \(.*\[--.*\]\)$/\1/p' | tr 'A-Z' 'a-z')
[ -n "$forms" ] || { echo "swdsetup --help shows no command with an optional flag"; fail=1; }
old_ifs=$IFS
IFS='
'
for form in $forms; do
  printf '%s\n' "$page_lines" | grep -qxF "$form" || { echo "swdsetup.1 does not show \"$form\""; fail=1; }
done
IFS=$old_ifs
completion="$prefix/share/bash-completion/completions/swdsetup"
[ -f "$completion" ] || { echo "missing: share/bash-completion/completions/swdsetup"; exit 1; }
got=$(bash -c '. "$1" && complete -p swdsetup >/dev/null &&
  COMP_WORDS=(swdsetup se) COMP_CWORD=1 && _swdsetup && echo "${COMPREPLY[*]}"' sh "$completion")
[ "$got" = set ] || { echo "swdsetup se completes to \"$got\", not \"set\""; fail=1; }
exit $fail
