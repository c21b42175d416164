#include "core/platform/process/SystemdServiceManager.h"

#include "paths/Paths.h"

#include <QStringList>

using namespace std::chrono_literals;

namespace pelto::platform {

namespace {

const QString kSystemctl = QStringLiteral("systemctl");
// Enabling starts the agent; a user manager that is busy answers slowly, but never this slowly.
constexpr auto kCommandTimeout = 30s;

bool hasControlCharacter(const QString &text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return true;
        }
    }
    return false;
}

// Inside double quotes systemd undoes C escapes, and it expands %-specifiers everywhere.
QString escapeQuoted(const QString &text) {
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c == QLatin1Char('%')) {
            out += QStringLiteral("%%");
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

SystemdServiceManager::SystemdServiceManager(CommandRunner &runner)
    : m_runner(runner) {}

QCoro::Task<QString> SystemdServiceManager::definitionPath() {
    co_return QString::fromStdString(paths::configHome()) + QStringLiteral("/systemd/user/") +
        QLatin1String(kUnitName);
}

QCoro::Task<CommandResult> SystemdServiceManager::unload() {
    const QStringList arguments{QStringLiteral("--user"), QStringLiteral("disable"),
                                QStringLiteral("--now"), QLatin1String(kUnitName)};
    const CommandResult result = co_await m_runner.run(kSystemctl, arguments, kCommandTimeout);
    co_return result;
}

QCoro::Task<CommandResult> SystemdServiceManager::load(ServiceDefinition) {
    const QStringList reload{QStringLiteral("--user"), QStringLiteral("daemon-reload")};
    const CommandResult reloaded = co_await m_runner.run(kSystemctl, reload, kCommandTimeout);
    if (!reloaded.succeeded()) {
        co_return reloaded;
    }
    const QStringList enable{QStringLiteral("--user"), QStringLiteral("enable"),
                             QStringLiteral("--now"), QLatin1String(kUnitName)};
    const CommandResult enabled = co_await m_runner.run(kSystemctl, enable, kCommandTimeout);
    co_return enabled;
}

QCoro::Task<bool> SystemdServiceManager::isLoaded(ServiceDefinition expected) {
    const QStringList list{QStringLiteral("--user"), QStringLiteral("list-units"),
                           QStringLiteral("--all"), QStringLiteral("--no-legend"),
                           QStringLiteral("--plain")};
    const CommandResult listed = co_await m_runner.run(kSystemctl, list, kCommandTimeout);
    if (!listed.started || listed.timedOut) {
        co_return false;
    }
    // "UNIT LOAD ACTIVE SUB DESCRIPTION". A unit that is loaded but stopped (by the user) or
    // failed (past its restart limit) runs no agent, and systemd will not start it again before
    // the next login: it does not count, so the App's start-up check starts it.
    bool loaded = false;
    const QStringList lines = listed.standardOutput.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!columns.isEmpty() && columns.first() == QStringLiteral("●"))
            columns.removeFirst();
        if (columns.size() >= 3 && columns[0] == QLatin1String(kUnitName) &&
            columns[1] == QStringLiteral("loaded") &&
            (columns[2] == QStringLiteral("active") || columns[2] == QStringLiteral("activating") ||
             columns[2] == QStringLiteral("reloading"))) {
            loaded = true;
            break;
        }
    }
    if (!loaded) {
        co_return false;
    }

    // A unit loaded in an earlier login may still point at a display that is gone.
    const QStringList show{QStringLiteral("--user"), QStringLiteral("show"),
                           QStringLiteral("--property=Environment"), QStringLiteral("--value"),
                           QLatin1String(kUnitName)};
    const CommandResult shown = co_await m_runner.run(kSystemctl, show, kCommandTimeout);
    if (!shown.succeeded()) {
        co_return false;
    }
    ServiceDefinition running;
    const QStringList words = splitShownList(shown.standardOutput.trimmed());
    for (const QString &word : words) {
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        if (equals > 0) {
            running.environment.append({word.left(equals), word.mid(equals + 1)});
        }
    }
    for (const QString &name : {QStringLiteral("DISPLAY"), QStringLiteral("XAUTHORITY")}) {
        if (running.environmentValue(name) != expected.environmentValue(name)) {
            co_return false;
        }
    }
    co_return true;
}

std::optional<QString> SystemdServiceManager::quoteExecWord(const QString &word) {
    if (hasControlCharacter(word)) {
        return std::nullopt;
    }
    // Command lines also expand $NAME, so a literal dollar sign is doubled.
    QString escaped = escapeQuoted(word);
    escaped.replace(QLatin1Char('$'), QStringLiteral("$$"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

std::optional<QString> SystemdServiceManager::quoteEnvironment(const QString &name,
                                                               const QString &value) {
    if (hasControlCharacter(name) || hasControlCharacter(value) || name.isEmpty() ||
        name.contains(QLatin1Char('='))) {
        return std::nullopt;
    }
    return QLatin1Char('"') + escapeQuoted(name + QLatin1Char('=') + value) + QLatin1Char('"');
}

std::optional<QString> SystemdServiceManager::escapePath(const QString &path) {
    // The value is trimmed, and a trailing backslash would join the next line to it.
    if (hasControlCharacter(path) || path.isEmpty() || path.back().isSpace() ||
        path.back() == QLatin1Char('\\') || path.front().isSpace()) {
        return std::nullopt;
    }
    QString escaped = path;
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return escaped;
}

QStringList SystemdServiceManager::splitShownList(const QString &text) {
    QStringList words;
    QString current;
    bool inWord = false;
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            } else if (c == QLatin1Char('\\') && i + 1 < text.size()) {
                current += text.at(++i);
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            inWord = true;
        } else if (c == QLatin1Char('\\') && i + 1 < text.size()) {
            current += text.at(++i);
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord) {
                words.append(current);
                current.clear();
                inWord = false;
            }
        } else {
            current += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.append(current);
    }
    return words;
}

} // namespace pelto::platform
