#pragma once

#include <QByteArray>
#include <QString>

namespace pelto::devbackend {

// The stand-in for the avatar service: a friendly drawn face as an SVG document, the same for
// the same seed every time, different colours and features for different seeds. No account
// needed.
QByteArray drawThumbsAvatar(const QString &seed);

} // namespace pelto::devbackend
