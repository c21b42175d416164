#pragma once

#include <QObject>

#include <exception>

namespace pelto::tracking {

// One start of tracking that is still waiting for the repository. A second start made meanwhile
// waits for this one instead of starting the repository again, and fails with its error. Settles
// once; shared by the starting coroutine and those that join it; UI thread.
class PendingTrackingStart : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PendingTrackingStart() override;

    // Marks the start finished (with the repository's failure, if any) and tells the waiters.
    void settle(std::exception_ptr failure);

    bool isSettled() const { return m_settled; }
    std::exception_ptr failure() const { return m_failure; }

signals:
    void settled();

private:
    bool m_settled = false;
    std::exception_ptr m_failure;
};

} // namespace pelto::tracking
