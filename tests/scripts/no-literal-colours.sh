#!/bin/sh
# Fails on a colour written as a literal in the App's QML: views name colours through the theme
# (OstrelColorsX.colors.*, OstrelTheme.* and OstrelTheme.whiteAt/blackAt), so a change of look
# happens in one place. Prints file:line of each hit.
#
# What counts as a literal colour:
#   - a hex colour in quotes: "#rgb", "#argb", "#rrggbb", "#aarrggbb";
#   - Qt.rgba/Qt.rgb/Qt.hsla/Qt.hsva/Qt.hsl/Qt.hsv with numbers only (a colour computed from a
#     theme colour, Qt.rgba(tone.r, tone.g, tone.b, 0.4), is a use of the theme, not a literal);
#   - "white" and "black", for which the theme has slots (OstrelTheme.white, OstrelTheme.black).
# "transparent" is allowed: it is no colour, the absence of a fill. Comment lines are skipped.
#
# Usage: no-literal-colours.sh <the app folder>
set -eu
app=${1:?the app folder}

pattern='["'"'"']#([0-9A-Fa-f]{3}|[0-9A-Fa-f]{4}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})["'"'"']'
pattern="$pattern"'|Qt\.(rgba|rgb|hsla|hsva|hsl|hsv)\([-+0-9.eE, ]*\)'
pattern="$pattern"'|"(white|black)"'

hits=0
cd "$app"
for file in $(find . -name '*.qml' | sed 's|^\./||' | sort); do
    found=$(grep -nE "$pattern" "$file" | grep -vE '^[0-9]+:[[:space:]]*//' || true)
    if [ -n "$found" ]; then
        printf '%s\n' "$found" | sed "s|^|$file:|"
        hits=$((hits + $(printf '%s\n' "$found" | wc -l)))
    fi
done

if [ "$hits" -gt 0 ]; then
    echo "$hits literal colour(s) in the App's QML: use a theme name instead" >&2
    exit 1
fi
