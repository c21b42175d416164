#pragma once

#include "core/services/device/MachineInfo.h"

namespace pelto::services {

// MachineInfo read from the system: /etc/machine-id, the PRETTY_HOSTNAME entry that hostnamectl
// keeps in /etc/machine-info, and the kernel's host name. Reads small local files synchronously;
// UI thread.
class SystemMachineInfo final : public MachineInfo {
public:
    explicit SystemMachineInfo(QString machineIdPath = QStringLiteral("/etc/machine-id"),
                               QString machineInfoPath = QStringLiteral("/etc/machine-info"));

    QCoro::Task<std::optional<QString>> machineId() override;
    QCoro::Task<std::optional<QString>> prettyHostName() override;
    QString hostName() override;

    // The value of `key` in an environment-style file (KEY=value, shell quoting), or none.
    static std::optional<QString> envFileValue(const QByteArray &content, const QString &key);

private:
    QString m_machineIdPath;
    QString m_machineInfoPath;
};

} // namespace pelto::services
