#!/bin/sh
# One step of a build for a player: a line says what it does, everything the
# command prints goes to a log, and only when it fails are the end of the
# log and the log's name shown.
#   step.sh LOG WHAT COMMAND [ARGUMENT]...
# The log is added to (a script's steps share one); its caller starts it
# afresh.
set -u
[ $# -ge 3 ] || { echo "usage: step.sh LOG WHAT COMMAND [ARGUMENT]..." >&2; exit 2; }
log=$1
what=$2
shift 2
mkdir -p "$(dirname "$log")"
echo "marlovex: $what"
echo "### $what: $*" >>"$log"
"$@" >>"$log" 2>&1 && exit 0
status=$?
echo "marlovex: $what failed (status $status); the end of its log:" >&2
tail -n 20 "$log" | sed 's/^/  /' >&2
echo "marlovex: the whole log is $log" >&2
exit "$status"
