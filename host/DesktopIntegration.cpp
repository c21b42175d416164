#include "DesktopIntegration.h"

#include "paths/Paths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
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

// Rewriting an unchanged file would make the desktop's indexes and caches scan again.
QString writeIfChanged(const QString &path, const QByteArray &bytes) {
    return readFile(path) == bytes ? QString() : writeFile(path, bytes);
}

// The logo compiled into the host, the same picture the App shows.
const QString kLogoResource = QStringLiteral(":/pelto/host/logo.png");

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

const QList<int> &DesktopIntegration::iconSizes() {
    static const QList<int> sizes{48, 64, 128, 256};
    return sizes;
}

QString DesktopIntegration::iconPath(int size) {
    return QString::fromStdString(pelto::paths::dataHome()) +
           QStringLiteral("/icons/hicolor/%1x%1/apps/").arg(size) + QLatin1String(kDesktopId) +
           QStringLiteral(".png");
}

QIcon DesktopIntegration::applicationIcon() {
    return QIcon(kLogoResource);
}

QString DesktopIntegration::installIcons() {
    const QImage logo(kLogoResource);
    if (logo.isNull())
        return QStringLiteral("the logo is missing from the host's resources");
    for (const int size : iconSizes()) {
        const QImage image =
            logo.size() == QSize(size, size)
                ? logo
                : logo.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            return QStringLiteral("cannot encode the %1 px icon").arg(size);
        const QString error = writeIfChanged(iconPath(size), png);
        if (!error.isEmpty())
            return error;
    }
    return {};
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
    // The icon first, so that the entry never names one the theme does not hold.
    if (const QString error = installIcons(); !error.isEmpty())
        return error;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Pelto\n"
                                         "Comment=Focus tracker\n"
                                         "Exec=%1 %u\n"
                                         "Icon=%4\n"
                                         "Terminal=false\n"
                                         "Categories=Utility;\n"
                                         "StartupWMClass=%2\n"
                                         "MimeType=%3;\n")
                              .arg(execArgument(program), QLatin1String(kWindowClass),
                                   kSchemeMimeType, QLatin1String(kDesktopId));
    if (const QString error = writeIfChanged(applicationEntryPath(), entry.toUtf8());
        !error.isEmpty()) {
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
