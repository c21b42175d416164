#!/usr/bin/env bash
# relocated-host.sh HOST_EXE APP_LIBRARY
# Copies the host and the App library into a fresh folder elsewhere and starts the host there.
set -euo pipefail
host_exe=$1
app_lib=$2
dir=$(mktemp -d /tmp/pelto-relocated.XXXXXX)
trap 'rm -rf "$dir"' EXIT
cp "$host_exe" "$app_lib" "$dir/"

# The host must not depend on the build tree: its run path is relative to itself.
runpath=$(readelf -d "$dir/pelto" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
if [ "$runpath" != '$ORIGIN' ]; then
    echo "unexpected run path: '$runpath'" >&2
    exit 1
fi

# The run ends as soon as the first frame is shown, while the wallpaper video is still setting
# up its threads; the leak checker's tracer can crash on threads starting at that moment, and
# this test is about where the host finds its parts.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
# A Debug host with sanitizers shows its first frame in seconds; on a machine loaded thirty
# times over, in minutes.
out=$(cd / && timeout 300 "$dir/pelto" --exit-when-shown 2>"$dir/stderr.log") || {
    echo "host failed (status $?)" >&2
    cat "$dir/stderr.log" >&2
    exit 1
}
echo "$out"
grep -qx 'pelto: root shown: ostrelApp' <<<"$out"
