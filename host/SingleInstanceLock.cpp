#include "SingleInstanceLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SingleInstanceLock::SingleInstanceLock(QString path)
    : m_path(std::move(path)) {
    tryAgain();
}

SingleInstanceLock::~SingleInstanceLock() {
    if (m_fd >= 0)
        ::close(m_fd);
}

QString SingleInstanceLock::defaultPath() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/'))
        return QString::fromLocal8Bit(runtime) + QStringLiteral("/org.quillfen.pelto.lock");
    return QDir::tempPath() + QStringLiteral("/org.quillfen.pelto-%1.lock").arg(::getuid());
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
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::pwrite(m_fd, pid.constData(), size_t(pid.size()), 0) == pid.size()) [[maybe_unused]]
        const int cut = ::ftruncate(m_fd, off_t(pid.size()));
    return true;
}

qint64 SingleInstanceLock::holderPid() const {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readLine(32).trimmed().toLongLong();
}
