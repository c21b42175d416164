#pragma once

#include "features/onboarding/OnboardingController.h"

#include <QEasingCurve>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>

namespace pelto::onboarding {

// The timed pause before the permission step: runs once from 0 to 1 over 2,500 ms on the
// onboarding controller's clock, publishing the eased progress at every tick, and announces
// completion at most once, however often it is started again (a screen that is rebuilt must not
// advance the flow twice). Made by the calculating screen and gone with it, taking its timers
// along. UI thread.
class CalculatingProgress : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // Where the clock comes from; the pause starts once this is set and the object is complete.
    Q_PROPERTY(pelto::onboarding::OnboardingController *controller READ controller WRITE
                   setController NOTIFY controllerChanged)
    // Eased (slow at both ends), 0 to 1.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool finished READ isFinished NOTIFY finishedChanged)
public:
    static constexpr std::chrono::milliseconds kDuration{2500};
    // About one frame: the bar is redrawn at every tick.
    static constexpr std::chrono::milliseconds kTick{16};

    explicit CalculatingProgress(QObject *parent = nullptr);
    ~CalculatingProgress() override;

    OnboardingController *controller() const { return m_controller; }
    void setController(OnboardingController *controller);

    double progress() const { return m_progress; }
    bool isFinished() const { return m_finished; }

    // Starts the pause on `clock` unless it already runs or has finished.
    void start(platform::Clock *clock);

    // From QML the pause waits for the whole declaration, so the order of bindings is moot.
    void classBegin() override { m_componentComplete = false; }
    void componentComplete() override;

signals:
    void controllerChanged();
    void progressChanged();
    void finishedChanged();
    // Once per object, when the pause is over.
    void completed();

private:
    void onTick();
    void finish();
    void setProgress(double progress);

    QPointer<OnboardingController> m_controller;
    QPointer<platform::Clock> m_clock;
    // Made from C++ there is no declaration to wait for.
    bool m_componentComplete = true;
    std::chrono::milliseconds m_startedAt{0};
    std::unique_ptr<platform::Timer> m_tick;
    std::unique_ptr<platform::Timer> m_end;
    QEasingCurve m_curve;
    double m_progress = 0.0;
    bool m_finished = false;
};

} // namespace pelto::onboarding
