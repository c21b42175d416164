#!/bin/sh
# The colour check over a page holding one literal of each kind: it fails and names exactly those
# lines, leaving alone the comment, "transparent", a colour computed from another and a name.
set -u
check=${1:?the check script}
fixture=${2:?the fixture folder}
out=$(sh "$check" "$fixture" 2>/dev/null) && { echo "the check passed a page with literals"; exit 1; }
expected='features/Page.qml:6:    color: "#E87A3E"
features/Page.qml:7:    border.color: '"'"'#2fff'"'"'
features/Page.qml:8:    Rectangle { color: Qt.rgba(1, 1, 1, 0.08) }
features/Page.qml:9:    Text { color: "white" }'
if [ "$out" != "$expected" ]; then
    printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$out"
    exit 1
fi
