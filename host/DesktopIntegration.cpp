#include "DesktopIntegration.h"

#include "paths/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kSchemeMimeType =
    QStringLiteral("x-scheme-handler/") + QLatin1String(DesktopIntegration::kUrlScheme);

QString desktopFileName() {
    return QLatin1String(DesktopIntegration::kDesktopId) + QStringLiteral(".desktop");
}

// Replaces `path` with `text` through a temporary file; an error text, empty on success.
QString writeFile(const QString &path, const QByteArray &text) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("cannot create the folder of %1").arg(path);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        return QStringLiteral("cannot write %1: %2").arg(path, out.errorString());
    return {};
}

QByteArray readFile(const QString &path) {
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// The mimeapps.list text with the scheme's default handler set to the host's entry; other
// groups and keys stay as they were.
QString withSchemeHandler(const QString &text) {
    const QString group = QStringLiteral("[Default Applications]");
    const QString line = kSchemeMimeType + QLatin1Char('=') + desktopFileName();
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    int groupStart = -1;
    int insertAt = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines.at(i).trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            if (groupStart >= 0)
                break;
            if (trimmed == group) {
                groupStart = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (groupStart < 0)
            continue;
        if (trimmed.startsWith(kSchemeMimeType + QLatin1Char('=')) ||
            trimmed.section(QLatin1Char('='), 0, 0).trimmed() == kSchemeMimeType) {
            lines[i] = line;
            return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
        if (!trimmed.isEmpty())
            insertAt = i + 1;
    }
    if (groupStart < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(group);
        lines.append(line);
    } else {
        lines.insert(insertAt, line);
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace

QString DesktopIntegration::applicationEntryPath() {
    return QString::fromStdString(pelto::paths::dataHome()) + QStringLiteral("/applications/") +
           desktopFileName();
}

QString DesktopIntegration::autostartEntryPath() {
    return QString::fromStdString(pelto::paths::configHome()) + QStringLiteral("/autostart/") +
           desktopFileName();
}

QString DesktopIntegration::mimeAppsPath() {
    return QString::fromStdString(pelto::paths::configHome()) + QStringLiteral("/mimeapps.list");
}

QString DesktopIntegration::execArgument(const QString &program) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString argument = program;
    bool quote = false;
    for (const QChar c : program)
        quote = quote || reserved.contains(c);
    if (quote) {
        QString quoted = QStringLiteral("\"");
        for (const QChar c : program) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
                c == QLatin1Char('\\')) {
                quoted += QLatin1Char('\\');
            }
            quoted += c;
        }
        argument = quoted + QLatin1Char('"');
    }
    // A literal percent sign is written twice; then the value is escaped as a string.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return argument;
}

QString DesktopIntegration::installApplicationEntry(const QString &program) {
    const QString entry =
        QStringLiteral("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Pelto\n"
                       "Comment=Focus tracker\n"
                       "Exec=%1 %u\n"
                       "Terminal=false\n"
                       "Categories=Utility;\n"
                       "StartupWMClass=%2\n"
                       "MimeType=%3;\n")
            .arg(execArgument(program), QLatin1String(kWindowClass), kSchemeMimeType);
    const QString path = applicationEntryPath();
    const QByteArray text = entry.toUtf8();
    // Rewriting an unchanged file would make every desktop-file index scan again.
    if (readFile(path) != text) {
        const QString error = writeFile(path, text);
        if (!error.isEmpty())
            return error;
    }
    const QString mimeApps = mimeAppsPath();
    const QByteArray oldList = readFile(mimeApps);
    const QByteArray newList = withSchemeHandler(QString::fromUtf8(oldList)).toUtf8();
    if (newList == oldList)
        return {};
    return writeFile(mimeApps, newList);
}

QString DesktopIntegration::setLaunchAtLogin(bool enabled, const QString &program) {
    const QString path = autostartEntryPath();
    if (!enabled) {
        QFile file(path);
        if (file.exists() && !file.remove())
            return QStringLiteral("cannot remove %1: %2").arg(path, file.errorString());
        return {};
    }
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Pelto\n"
                                         "Comment=Focus tracker\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execArgument(program));
    return writeFile(path, entry.toUtf8());
}
