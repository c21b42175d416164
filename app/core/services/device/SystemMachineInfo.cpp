#include "core/services/device/SystemMachineInfo.h"

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

namespace pelto::services {

namespace {

// Small files only; a missing or unreadable file is no content.
std::optional<QByteArray> readSmallFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(64 * 1024);
}

// Undoes the shell quoting that hostnamectl writes: double quotes with backslash escapes,
// single quotes verbatim, or a bare word with backslash escapes.
QString unquote(const QString &raw) {
    QString out;
    QChar quote;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (quote.isNull()) {
            if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'\\' && i + 1 < raw.size()) {
                out += raw.at(++i);
            } else {
                out += c;
            }
        } else if (c == quote) {
            quote = QChar();
        } else if (quote == u'"' && c == u'\\' && i + 1 < raw.size()) {
            out += raw.at(++i);
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

SystemMachineInfo::SystemMachineInfo(QString machineIdPath, QString machineInfoPath)
    : m_machineIdPath(std::move(machineIdPath))
    , m_machineInfoPath(std::move(machineInfoPath)) {}

QCoro::Task<std::optional<QString>> SystemMachineInfo::machineId() {
    const std::optional<QByteArray> content = readSmallFile(m_machineIdPath);
    if (!content)
        co_return std::nullopt;
    // An image not booted yet holds "uninitialized"; an all-zero id is no identity either.
    static const QRegularExpression kHex32(QStringLiteral("^[0-9a-f]{32}$"));
    const QString id = QString::fromLatin1(content->trimmed()).toLower();
    if (!kHex32.match(id).hasMatch() || id == QString(32, u'0'))
        co_return std::nullopt;
    co_return id;
}

QCoro::Task<std::optional<QString>> SystemMachineInfo::prettyHostName() {
    const std::optional<QByteArray> content = readSmallFile(m_machineInfoPath);
    if (!content)
        co_return std::nullopt;
    co_return envFileValue(*content, QStringLiteral("PRETTY_HOSTNAME"));
}

QString SystemMachineInfo::hostName() {
    return QSysInfo::machineHostName();
}

std::optional<QString> SystemMachineInfo::envFileValue(const QByteArray &content,
                                                       const QString &key) {
    std::optional<QString> value;
    const QString prefix = key + u'=';
    for (const QByteArray &line : content.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.isEmpty() || text.startsWith(u'#') || text.startsWith(u';'))
            continue;
        if (text.startsWith(prefix))
            value = unquote(text.mid(prefix.size()));
    }
    return value;
}

} // namespace pelto::services
