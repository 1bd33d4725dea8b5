#!/bin/sh
# The console twin under Wine as a command prompt runs it (wine cmd /c): its exit statuses, its
# output to the console's pipe and to a file, for the options it answers.
#   console-twin.sh <brisvale-cli.exe>
set -u
program=$(winepath -w "$1" 2>/dev/null)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# run <expected status> <arguments...>: the output in $work/out, the errors in $work/err.
run() {
  expected=$1
  shift
  wine cmd /c "$program" "$@" </dev/null >"$work/out" 2>"$work/err"
  status=$?
  tr -d '\r' <"$work/out" >"$work/out.txt"
  if [ "$status" -ne "$expected" ]; then
    echo "FAILED: brisvale-cli $* ended with $status, not $expected"
    sed 's/^/  err: /' "$work/err"
    failed=1
    return 1
  fi
  echo "ok: brisvale-cli $* ended with $status"
}

expect() {  # expect <what> <command...>
  what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; sed 's/^/  out: /' "$work/out.txt"; failed=1; fi
}

run 0 --version && expect "--version prints the version" grep -qx 'Brisvale [0-9][0-9.]*' "$work/out.txt"
run 0 --help && expect "--help lists --adapters" grep -q -- '--adapters' "$work/out.txt"
run 0 --adapters && expect "--adapters prints its headings" grep -q '^Index  *Name  *Status  *Speed' "$work/out.txt"
run 0 --adapters --json && expect "--adapters --json prints JSON" grep -q '^{"adapters": \[' "$work/out.txt"
run 2 --no-such-option && expect "a mistake is said on standard error" grep -q 'no-such-option' "$work/err"
run 2 && expect "without an option it points to the window program" grep -q 'brisvale.exe' "$work/err"
run 2 --json
run 2 --history --adapters

# Into a file through the command prompt's redirection: the same text as through the pipe, as
# UTF-8.
wine cmd /c "$program" --adapters </dev/null >"$work/piped" 2>/dev/null
file=$(winepath -w "$work/file.txt")
wine cmd /c "$program --adapters > $file" </dev/null >/dev/null 2>&1
status=$?
expect "--adapters into a file ends with 0 (was $status)" test "$status" -eq 0
# Two readings of the table: the counters may differ, the lines' beginnings not.
cut -c1-30 "$work/piped" | tr -d '\r' >"$work/piped.head"
cut -c1-30 "$work/file.txt" | tr -d '\r' >"$work/file.head"
expect "the file holds what the pipe got" cmp -s "$work/piped.head" "$work/file.head"
exit $failed
