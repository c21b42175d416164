#pragma once

#include <QByteArray>

namespace pelto::devbackend {

// Deepest nesting of arrays and objects a request may carry. nlohmann's writer, copy and
// comparison recurse once per level, so a body nested a hundred thousand deep would end the
// server on a stack overflow long before any handler looked at it.
constexpr auto kMaxJsonDepth = 64;

// True when `text`, read as JSON, opens more than `limit` arrays or objects inside each other.
// Looks only at brackets outside strings, without parsing, so it is safe on any input; a text
// that is not JSON at all is left to the parser to refuse.
bool jsonNestedDeeperThan(const QByteArray &text, int limit = kMaxJsonDepth);

} // namespace pelto::devbackend
