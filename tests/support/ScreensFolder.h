#pragma once

// Where tests put the pictures of the screens a person sees: <build>/screens/<name>.png. The
// including target defines PELTO_SCREENS_DIR.

#include <QDir>
#include <QString>

namespace pelto::testing {

// The picture's path; makes the folder first.
inline QString screenPath(const QString &name) {
    const QString folder = QStringLiteral(PELTO_SCREENS_DIR);
    QDir().mkpath(folder);
    return QDir(folder).filePath(name + QStringLiteral(".png"));
}

} // namespace pelto::testing
