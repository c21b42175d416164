#include "paths/Paths.h"

#include <QtTest>

#include <pwd.h>
#include <unistd.h>

namespace {

const char *const kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME",
                                  "XDG_DATA_DIRS"};

QString passwdHome() {
    const passwd *entry = getpwuid(getuid());
    return entry != nullptr ? QString::fromLocal8Bit(entry->pw_dir) : QString();
}

QStringList toQt(const std::vector<std::string> &list) {
    QStringList out;
    for (const auto &item : list) {
        out << QString::fromStdString(item);
    }
    return out;
}

} // namespace

// Every caller (agent, host, App, digest) finds the same files through these paths, so each
// fallback is checked against what a user's environment can look like.
class PathsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_saved.clear();
        for (const char *name : kVariables) {
            m_saved.append(qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        }
    }

    void cleanup() {
        for (int i = 0; i < int(std::size(kVariables)); ++i) {
            if (m_saved[i].isNull()) {
                qunsetenv(kVariables[i]);
            } else {
                qputenv(kVariables[i], m_saved[i]);
            }
        }
    }

    void resolvesFolders_data() {
        // A null QString means the variable is unset.
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<QString>("stateHome");
        QTest::addColumn<QString>("configHome");
        QTest::addColumn<QString>("dataDirs");
        QTest::addColumn<QString>("expectedHome");
        QTest::addColumn<QString>("expectedData");
        QTest::addColumn<QString>("expectedState");
        QTest::addColumn<QString>("expectedConfig");
        QTest::addColumn<QStringList>("expectedDataDirs");

        const QString unset;
        const QString pw = passwdHome();

        QTest::addRow("all XDG variables set")
            << "/home/u"
            << "/x/data"
            << "/x/state"
            << "/x/config"
            << "/opt/share:/usr/share"
            << "/home/u"
            << "/x/data"
            << "/x/state"
            << "/x/config" << QStringList{"/x/data", "/opt/share", "/usr/share"};
        QTest::addRow("XDG unset uses HOME and the default data dirs")
            << "/home/u" << unset << unset << unset << unset << "/home/u"
            << "/home/u/.local/share"
            << "/home/u/.local/state"
            << "/home/u/.config"
            << QStringList{"/home/u/.local/share", "/usr/local/share", "/usr/share"};
        QTest::addRow("empty XDG values count as unset")
            << "/home/u"
            << ""
            << ""
            << ""
            << ""
            << "/home/u"
            << "/home/u/.local/share"
            << "/home/u/.local/state"
            << "/home/u/.config"
            << QStringList{"/home/u/.local/share", "/usr/local/share", "/usr/share"};
        QTest::addRow("relative XDG values are ignored")
            << "/home/u"
            << "rel/data"
            << "./state"
            << "config"
            << "share:/opt/share::"
            << "/home/u"
            << "/home/u/.local/share"
            << "/home/u/.local/state"
            << "/home/u/.config" << QStringList{"/home/u/.local/share", "/opt/share"};
        QTest::addRow("trailing slashes are dropped")
            << "/home/u/"
            << "/x/data/" << unset << unset << "/opt/share/:/usr/share"
            << "/home/u"
            << "/x/data"
            << "/home/u/.local/state"
            << "/home/u/.config" << QStringList{"/x/data", "/opt/share", "/usr/share"};
        QTest::addRow("HOME unset falls back to the passwd entry")
            << unset << unset << unset << unset << unset << pw << pw + "/.local/share"
            << pw + "/.local/state" << pw + "/.config"
            << QStringList{pw + "/.local/share", "/usr/local/share", "/usr/share"};
        QTest::addRow("relative HOME falls back to the passwd entry")
            << "somewhere" << unset << "/x/state" << unset << unset << pw << pw + "/.local/share"
            << "/x/state" << pw + "/.config"
            << QStringList{pw + "/.local/share", "/usr/local/share", "/usr/share"};
    }

    void resolvesFolders() {
        QFETCH(QString, home);
        QFETCH(QString, dataHome);
        QFETCH(QString, stateHome);
        QFETCH(QString, configHome);
        QFETCH(QString, dataDirs);
        const QString values[] = {home, dataHome, stateHome, configHome, dataDirs};
        for (int i = 0; i < int(std::size(kVariables)); ++i) {
            if (values[i].isNull()) {
                qunsetenv(kVariables[i]);
            } else {
                qputenv(kVariables[i], values[i].toLocal8Bit());
            }
        }

        QTEST(QString::fromStdString(pelto::paths::homeDir()), "expectedHome");
        QTEST(QString::fromStdString(pelto::paths::dataHome()), "expectedData");
        QTEST(QString::fromStdString(pelto::paths::stateHome()), "expectedState");
        QTEST(QString::fromStdString(pelto::paths::configHome()), "expectedConfig");
        QTEST(toQt(pelto::paths::dataDirs()), "expectedDataDirs");

        QFETCH(QString, expectedData);
        QFETCH(QString, expectedState);
        QCOMPARE(QString::fromStdString(pelto::paths::agentDataDir()), expectedData + "/pelto");
        QCOMPARE(QString::fromStdString(pelto::paths::agentDbPath()),
                 expectedData + "/pelto/agent_events.db");
        QCOMPARE(QString::fromStdString(pelto::paths::axTrustedFlagPath()),
                 expectedData + "/pelto/.ax_trusted");
        QCOMPARE(QString::fromStdString(pelto::paths::agentEnabledFlagPath()),
                 expectedData + "/pelto/.agent_enabled");
        QCOMPARE(QString::fromStdString(pelto::paths::agentLogPath()),
                 expectedState + "/pelto/pelto-agent.log");
    }

private:
    QList<QByteArray> m_saved;
};

QTEST_APPLESS_MAIN(PathsTest)
#include "PathsTest.moc"
