#pragma once

#include <QString>
#include <QTextStream>

namespace pelto::devbackend {

// One line of the devbackend's log on stdout, where its scripts and tests read it.
inline void logLine(const QString &line) {
    QTextStream(stdout) << "devbackend: " << line << Qt::endl;
}

} // namespace pelto::devbackend
