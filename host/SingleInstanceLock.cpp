#include "SingleInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SingleInstanceLock::SingleInstanceLock(QString path, QString serverName)
    : m_path(std::move(path))
    , m_serverName(std::move(serverName)) {
    tryAgain();
}

SingleInstanceLock::~SingleInstanceLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

QString SingleInstanceLock::defaultPath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return folder + QStringLiteral("/org.quillfen.pelto.lock");
}

bool SingleInstanceLock::tryAgain() {
    if (m_held)
        return true;
    m_error.clear();
    if (m_fd < 0) {
        // Never through a link: in a shared temporary folder another user could plant one.
        const QByteArray name = QFile::encodeName(m_path);
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_held = true;
    // Written over the old content and then cut to length, so a reader never finds it empty.
    const QByteArray holder =
        QByteArray::number(qint64(::getpid())) + '\n' + QFile::encodeName(m_serverName) + '\n';
    if (::pwrite(m_fd, holder.constData(), size_t(holder.size()), 0) == holder.size())
        [[maybe_unused]]
        const int cut = ::ftruncate(m_fd, off_t(holder.size()));
    return true;
}

qint64 SingleInstanceLock::holderPid() const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readLine(32).trimmed().toLongLong();
}

QString SingleInstanceLock::holderServerName() const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    file.readLine(32);
    const QByteArray line = file.readLine(4096);
    // A line cut short (the holder still writing it) names no socket yet.
    return line.endsWith('\n') ? QFile::decodeName(line.chopped(1)) : QString();
}
