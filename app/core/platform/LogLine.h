#pragma once

#include <QDebug>
#include <QString>

namespace pelto {

// One line of the App's log, written as given: the callers' lines are the log's own texts
// (tags, keys, figures), so nothing is quoted or spaced.
inline void logLine(const QString &line) {
    qInfo().noquote() << line;
}

} // namespace pelto
