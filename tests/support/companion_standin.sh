#!/bin/sh
# Stand-in for a program of the companion service (its client, its service
# program, the service manager's control program). Copied into a test folder
# under the real program's name; everything it does is keyed by that name:
#   <name>.log   each run appends its argument count, then its arguments one
#                per line, then its working folder after "cwd="
#   <name>.out   printed on standard output as it is (when present)
#   <name>.out.<first argument>  printed after it, for runs with that first
#                argument (a client's verb)
#   <name>.err   printed on standard error as it is (when present)
#   <name>.exit  its exit code (0 when absent)
dir=$(dirname "$0")
name=$(basename "$0")
{
    printf '%s\n' "$#"
    for arg in "$@"; do
        printf '%s\n' "$arg"
    done
    printf 'cwd=%s\n' "$(pwd -P)"
} >>"$dir/$name.log"
if [ -f "$dir/$name.out" ]; then
    cat "$dir/$name.out"
fi
if [ $# -gt 0 ] && [ -f "$dir/$name.out.$1" ]; then
    cat "$dir/$name.out.$1"
fi
if [ -f "$dir/$name.err" ]; then
    cat "$dir/$name.err" >&2
fi
code=0
if [ -f "$dir/$name.exit" ]; then
    read -r code <"$dir/$name.exit"
fi
exit "$code"
