#include "core/services/device/DeviceService.h"

#include "core/async/NextSignal.h"
#include "core/platform/Preferences.h"
#include "core/services/device/MachineInfo.h"

#include <QMessageAuthenticationCode>
#include <QUuid>

namespace pelto::services {

namespace {

// Mixed into the machine id so that our id differs from every other program's view of the same
// machine, and the machine id itself never leaves it.
constexpr auto kApplicationKey = "bb11ff04874f4fe1b79aade892415052";

QString newRandomId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

DeviceService::DeviceService(platform::Preferences *preferences,
                             std::unique_ptr<MachineInfo> machineInfo, RandomId randomId,
                             QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_machineInfo(std::move(machineInfo))
    , m_randomId(randomId ? std::move(randomId) : RandomId(&newRandomId)) {}

DeviceService::~DeviceService() = default;

QString DeviceService::appSpecificId(const QString &machineId) {
    // HMAC-SHA256 keyed by the machine id over our application key, cut to 128 bits and marked
    // as a version-4 UUID, the way systemd derives application-specific machine ids.
    const QByteArray key = QByteArray::fromHex(machineId.toLatin1());
    const QByteArray message = QByteArray::fromHex(kApplicationKey);
    QByteArray bytes =
        QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256).left(16);
    bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(bytes).toString(QUuid::WithoutBraces);
}

// Members are returned as copies: QCoro's promise moves from any non-const lvalue given to
// co_return, which would empty the cache.
QCoro::Task<QString> DeviceService::getDeviceId() {
    QPointer<DeviceService> self(this);
    // Later callers wait for the first one's answer instead of resolving again, so one run never
    // makes two random ids. After a failed first call the next waiter tries again.
    while (!m_deviceId) {
        if (m_idPending) {
            co_await pelto::async::nextSignal(this, &DeviceService::deviceIdSettled);
            if (!self)
                throw std::runtime_error("DeviceService destroyed");
            continue;
        }
        m_idPending = true;
        try {
            const QString id = co_await resolveDeviceId();
            if (!self)
                co_return id;
            m_deviceId = id;
        } catch (...) {
            if (self) {
                m_idPending = false;
                emit deviceIdSettled();
            }
            throw;
        }
        m_idPending = false;
        emit deviceIdSettled();
    }
    co_return QString(*m_deviceId);
}

QCoro::Task<QString> DeviceService::resolveDeviceId() {
    QPointer<DeviceService> self(this);
    const std::optional<QString> hardware = co_await hardwareId();
    if (!self || !m_preferences)
        throw std::runtime_error("preferences store is gone");
    const QString key = QLatin1String(kDeviceIdKey);
    if (hardware) {
        m_preferences->setString(key, *hardware);
        co_return *hardware;
    }
    const std::optional<QString> stored = m_preferences->getString(key);
    if (stored)
        co_return *stored;
    const QString fresh = m_randomId();
    m_preferences->setString(key, fresh);
    co_return fresh;
}

QCoro::Task<std::optional<QString>> DeviceService::hardwareId() {
    std::optional<QString> machineId;
    try {
        machineId = co_await m_machineInfo->machineId();
    } catch (const std::exception &) {
        machineId.reset();
    }
    if (!machineId)
        co_return std::nullopt;
    co_return appSpecificId(*machineId);
}

QCoro::Task<std::optional<QString>> DeviceService::prettyName() {
    std::optional<QString> pretty;
    try {
        pretty = co_await m_machineInfo->prettyHostName();
    } catch (const std::exception &) {
        pretty.reset();
    }
    if (pretty)
        pretty = pretty->trimmed();
    if (pretty && pretty->isEmpty())
        pretty.reset();
    co_return pretty;
}

QCoro::Task<QString> DeviceService::getDeviceName() {
    if (m_deviceName)
        co_return QString(*m_deviceName);
    QPointer<DeviceService> self(this);
    const std::optional<QString> pretty = co_await prettyName();
    if (!self)
        co_return pretty.value_or(QString());
    if (m_deviceName)
        co_return QString(*m_deviceName);
    if (pretty) {
        m_deviceName = *pretty;
    } else {
        QString host = m_machineInfo->hostName();
        host.remove(QStringLiteral(".local"));
        m_deviceName = host;
    }
    co_return QString(*m_deviceName);
}

} // namespace pelto::services
