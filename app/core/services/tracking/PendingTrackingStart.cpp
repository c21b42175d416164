#include "core/services/tracking/PendingTrackingStart.h"

namespace pelto::tracking {

PendingTrackingStart::~PendingTrackingStart() = default;

void PendingTrackingStart::settle(std::exception_ptr failure) {
    if (m_settled)
        return;
    m_settled = true;
    m_failure = std::move(failure);
    emit settled();
}

} // namespace pelto::tracking
