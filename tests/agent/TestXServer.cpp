#include "TestXServer.h"

#include "TestDisplay.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <unistd.h>

#include <csignal>

namespace {

QString lockFile(int number) {
    return QStringLiteral("/tmp/.X%1-lock").arg(number);
}

QString socketFile(int number) {
    return QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
}

} // namespace

TestXServer::TestXServer() = default;

TestXServer::~TestXServer() {
    for (QProcess *process : {&m_openbox, &m_xvfb}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            process->waitForFinished(5000);
        }
    }
}

bool TestXServer::startServer(int number) {
    if (QFile::exists(lockFile(number))) {
        return false;
    }
    const QByteArray display = ":" + QByteArray::number(number);
    m_xvfb.start(QStringLiteral("Xvfb"), {QString::fromUtf8(display), "-nolisten", "tcp", "-screen",
                                          "0", "1280x800x24", "-noreset"});
    if (!m_xvfb.waitForStarted(5000)) {
        return false;
    }
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && m_xvfb.state() == QProcess::Running) {
        if (TestDisplay(display).isOpen()) {
            m_number = number;
            m_display = display;
            return true;
        }
        QThread::msleep(20);
    }
    m_xvfb.kill();
    m_xvfb.waitForFinished(5000);
    return false;
}

bool TestXServer::start() {
    bool started = false;
    if (m_number >= 0) {
        started = startServer(m_number);
    } else {
        // Spread over a wide range so that parallel tests rarely even try the same number.
        const int first = 3000 + static_cast<int>(::getpid() % 20000);
        for (int number = first; number < first + 20 && !started; ++number) {
            started = startServer(number);
        }
    }
    if (!started) {
        return false;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromUtf8(m_display));
    m_openbox.setProcessEnvironment(environment);
    m_openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_openbox.waitForStarted(5000)) {
        return false;
    }
    return TestDisplay(m_display).waitForWindowManager(10000);
}

bool TestXServer::kill(int signal) {
    if (m_xvfb.state() == QProcess::NotRunning) {
        return false;
    }
    ::kill(static_cast<pid_t>(m_xvfb.processId()), signal);
    const bool ended = m_xvfb.waitForFinished(10000);
    // The window manager goes with its server.
    m_openbox.waitForFinished(5000);
    if (ended && signal == SIGKILL) {
        QFile::remove(lockFile(m_number));
        QFile::remove(socketFile(m_number));
    }
    return ended;
}
