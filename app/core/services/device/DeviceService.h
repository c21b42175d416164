#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace pelto::platform {
class Preferences;
}

namespace pelto::services {

class MachineInfo;

// This machine's stable device id and its human-readable name, each worked out once per run and
// cached. The id is an application-specific hash of the machine id, else the id stored under
// "ostrel_device_id", else a new random one stored there; concurrent first calls share one
// answer. Owns its MachineInfo; UI thread; one per run, read by device registration, sessions
// and pairing.
class DeviceService : public QObject {
    Q_OBJECT
public:
    static constexpr auto kDeviceIdKey = "ostrel_device_id";

    using RandomId = std::function<QString()>;

    // `randomId` makes the fallback id (a random version-4 UUID when not given).
    DeviceService(platform::Preferences *preferences, std::unique_ptr<MachineInfo> machineInfo,
                  RandomId randomId = {}, QObject *parent = nullptr);
    ~DeviceService() override;

    QCoro::Task<QString> getDeviceId();
    // Never fails.
    QCoro::Task<QString> getDeviceName();

    // The UUID-formatted application-specific id derived from a machine id (32 hex digits).
    // The machine id cannot be recovered from it.
    static QString appSpecificId(const QString &machineId);

signals:
    void deviceIdSettled();

private:
    QCoro::Task<QString> resolveDeviceId();
    QCoro::Task<std::optional<QString>> hardwareId();
    QCoro::Task<std::optional<QString>> prettyName();

    QPointer<platform::Preferences> m_preferences;
    std::unique_ptr<MachineInfo> m_machineInfo;
    RandomId m_randomId;
    std::optional<QString> m_deviceId;
    std::optional<QString> m_deviceName;
    bool m_idPending = false;
};

} // namespace pelto::services
