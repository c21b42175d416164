#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace pelto::testing {

// Collects the App's log lines (qInfo and friends) while alive, passing them on as well.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // The lines starting with `prefix`, in order.
    QStringList lines(const QString &prefix = QStringLiteral("AgentBridge: ")) const;
    void clear();
};

// A private HOME with its own XDG data, state and config folders for one test; the previous
// values come back when it goes.
class IsolatedHome {
public:
    IsolatedHome();
    ~IsolatedHome();
    IsolatedHome(const IsolatedHome &) = delete;
    IsolatedHome &operator=(const IsolatedHome &) = delete;

    QString root() const { return m_dir.path(); }
    QString home() const { return m_dir.path() + QStringLiteral("/home"); }
    QString dataHome() const { return home() + QStringLiteral("/.local/share"); }
    QString stateHome() const { return home() + QStringLiteral("/.local/state"); }
    QString configHome() const { return home() + QStringLiteral("/.config"); }

private:
    QTemporaryDir m_dir;
    QList<QPair<QByteArray, std::optional<QByteArray>>> m_saved;
};

// Writes an executable file called PeltoAgent into `dir` (made if missing), with `mode`.
QString makeFakeAgent(const QString &dir, int mode = 0755);

} // namespace pelto::testing
