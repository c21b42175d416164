#pragma once

#include "features/home/HomeState.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

namespace pelto::tracking {
class TrackingService;
}

namespace pelto::home {

// The home page's controller. Creating it starts live tracking (without waiting), which is how
// tracking comes on in a run: at the first build of the home page. From then on it mirrors the
// engine's tracking flag and minutes on every change. Lives for the rest of the run once
// created; tracking is not stopped when the page goes. UI thread.
class HomeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The registry builds the home controller")
    Q_PROPERTY(pelto::home::HomeState state READ state NOTIFY stateChanged)
public:
    // Without an engine the state stays initial.
    explicit HomeController(tracking::TrackingService *tracking, QObject *parent = nullptr);

    const HomeState &state() const { return m_state; }

signals:
    void stateChanged();

private:
    void onTrackingChanged();
    void publish(HomeState next);

    QPointer<tracking::TrackingService> m_tracking;
    HomeState m_state;
};

} // namespace pelto::home
