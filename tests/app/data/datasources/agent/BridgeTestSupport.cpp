#include "BridgeTestSupport.h"

#include <QDir>
#include <QFile>
#include <QMutex>

#include <sys/stat.h>

#include <optional>

namespace pelto::testing {

namespace {

QMutex captureMutex;
QStringList captured;
QtMessageHandler previousHandler = nullptr;
int captureDepth = 0;

void captureHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    {
        QMutexLocker lock(&captureMutex);
        captured.append(message);
    }
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    }
}

} // namespace

LogCapture::LogCapture() {
    QMutexLocker lock(&captureMutex);
    if (captureDepth++ == 0) {
        captured.clear();
        previousHandler = qInstallMessageHandler(captureHandler);
    }
}

LogCapture::~LogCapture() {
    QMutexLocker lock(&captureMutex);
    if (--captureDepth == 0) {
        qInstallMessageHandler(previousHandler);
        previousHandler = nullptr;
    }
}

QStringList LogCapture::lines(const QString &prefix) const {
    QMutexLocker lock(&captureMutex);
    QStringList result;
    for (const QString &line : std::as_const(captured)) {
        if (line.startsWith(prefix)) {
            result.append(line);
        }
    }
    return result;
}

void LogCapture::clear() {
    QMutexLocker lock(&captureMutex);
    captured.clear();
}

IsolatedHome::IsolatedHome() {
    const QList<QPair<QByteArray, QString>> values = {
        {"HOME", home()},
        {"XDG_DATA_HOME", dataHome()},
        {"XDG_STATE_HOME", stateHome()},
        {"XDG_CONFIG_HOME", configHome()},
    };
    QDir().mkpath(home());
    for (const auto &[name, value] : values) {
        m_saved.append({name, qEnvironmentVariableIsSet(name.constData())
                                  ? std::optional<QByteArray>(qgetenv(name.constData()))
                                  : std::nullopt});
        qputenv(name.constData(), QFile::encodeName(value));
    }
}

IsolatedHome::~IsolatedHome() {
    for (const auto &[name, value] : m_saved) {
        if (value) {
            qputenv(name.constData(), *value);
        } else {
            qunsetenv(name.constData());
        }
    }
}

QString makeFakeAgent(const QString &dir, int mode) {
    QDir().mkpath(dir);
    const QString path = dir + QStringLiteral("/PeltoAgent");
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    ::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode));
    return path;
}

} // namespace pelto::testing
