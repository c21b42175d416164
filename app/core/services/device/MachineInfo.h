#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace pelto::services {

// What the machine tells about itself: its machine id, the name its owner gave it and its host
// name. A seam, so tests decide the answers and when they arrive. UI thread.
class MachineInfo {
public:
    virtual ~MachineInfo() = default;

    // The machine id (32 hex digits, lower-case), or none when the machine has no valid one.
    virtual QCoro::Task<std::optional<QString>> machineId() = 0;
    // The owner's name for the machine, or none when not set.
    virtual QCoro::Task<std::optional<QString>> prettyHostName() = 0;
    virtual QString hostName() = 0;
};

} // namespace pelto::services
