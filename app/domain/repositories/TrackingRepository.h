#pragma once

#include "domain/entities/ActivityEvent.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace pelto::domain {

// Where live tracking gets its categorised activity events from. UI thread.
class TrackingRepository : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TrackingRepository() override = default;

    virtual QCoro::Task<void> startTracking() = 0;
    virtual QCoro::Task<void> stopTracking() = 0;
    // Ends every delivery for good; called when the owner discards the repository.
    virtual void dispose() = 0;

signals:
    // The broadcast stream of events: every connected listener receives the events that arrive
    // after it connected, across stops and starts.
    void activityStream(const pelto::domain::ActivityEvent &event);
};

} // namespace pelto::domain
