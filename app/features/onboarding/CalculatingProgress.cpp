#include "features/onboarding/CalculatingProgress.h"

#include "core/platform/Clock.h"
#include "features/onboarding/OnboardingController.h"

#include <QPointF>

#include <algorithm>

namespace pelto::onboarding {

CalculatingProgress::CalculatingProgress(QObject *parent)
    : QObject(parent)
    , m_curve(QEasingCurve::BezierSpline) {
    // The usual ease-in-out: cubic Bézier (0.42, 0) (0.58, 1).
    m_curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
}

CalculatingProgress::~CalculatingProgress() = default;

void CalculatingProgress::setController(OnboardingController *controller) {
    if (m_controller == controller)
        return;
    m_controller = controller;
    emit controllerChanged();
    if (m_componentComplete && m_controller)
        start(m_controller->clock());
}

void CalculatingProgress::componentComplete() {
    m_componentComplete = true;
    if (m_controller)
        start(m_controller->clock());
}

void CalculatingProgress::start(platform::Clock *clock) {
    if (!clock || m_clock || m_finished)
        return;
    m_clock = clock;
    m_startedAt = clock->monotonic();
    m_tick = clock->createTimer();
    connect(m_tick.get(), &platform::Timer::timeout, this, &CalculatingProgress::onTick);
    m_end = clock->createTimer();
    connect(m_end.get(), &platform::Timer::timeout, this, &CalculatingProgress::finish);
    // The end has its own timer so that it falls on 2,500 ms exactly, not on the tick after.
    m_end->start(kDuration, false);
    m_tick->start(kTick, true);
}

void CalculatingProgress::onTick() {
    if (m_finished || !m_clock)
        return;
    const auto elapsed = m_clock->monotonic() - m_startedAt;
    const double linear = std::clamp(double(elapsed.count()) / double(kDuration.count()), 0.0, 1.0);
    setProgress(m_curve.valueForProgress(linear));
}

void CalculatingProgress::finish() {
    if (m_finished)
        return;
    m_tick->stop();
    m_end->stop();
    setProgress(1.0);
    m_finished = true;
    emit finishedChanged();
    emit completed();
}

void CalculatingProgress::setProgress(double progress) {
    if (progress == m_progress)
        return;
    m_progress = progress;
    emit progressChanged();
}

} // namespace pelto::onboarding
