#pragma once

// Windows of other applications, for the tests that move between them: each one a run of the
// test window program (PELTO_TEST_WINDOW, defined by the including target) with a WM_CLASS of
// its own, mapped on the test's X server.

#include <QProcess>
#include <QString>

#include <memory>
#include <vector>

namespace pelto::testing {

class OtherAppWindows {
public:
    OtherAppWindows() = default;
    OtherAppWindows(const OtherAppWindows &) = delete;
    OtherAppWindows &operator=(const OtherAppWindows &) = delete;
    ~OtherAppWindows() { closeAll(); }

    // A window of the application `wmClass`, titled "<wmClass> — notes"; its X window id, empty
    // when it did not show.
    QString open(const QString &wmClass) {
        m_processes.push_back(std::make_unique<QProcess>());
        QProcess &process = *m_processes.back();
        process.start(QStringLiteral(PELTO_TEST_WINDOW),
                      {wmClass, wmClass + QStringLiteral(" — notes")});
        if (!process.waitForReadyRead(10000))
            return {};
        return QString::fromLatin1(process.readLine()).trimmed();
    }

    void closeAll() {
        for (const auto &process : m_processes) {
            process->kill();
            process->waitForFinished(5000);
        }
        m_processes.clear();
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

} // namespace pelto::testing
