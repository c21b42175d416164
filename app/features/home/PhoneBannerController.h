#pragma once

#include "features/home/PhoneBannerState.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

namespace pelto::platform {
class Clock;
class Preferences;
} // namespace pelto::platform

namespace pelto::home {

// The home page's phone-app banner: hidden for seven whole days after the user closes it (the
// moment is stored, so the dismissal carries across pages and runs). Whether a phone is already
// linked is the registry's banner value; this one only knows the dismissal. Created with the
// home page; UI thread.
class PhoneBannerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The home page builds its banner controller")
    Q_PROPERTY(pelto::home::PhoneBannerState state READ state NOTIFY stateChanged)
public:
    static constexpr auto kDismissedAtKey = "cross_install_banner_dismissed_at";
    static constexpr auto kLastWantedKey = "cross_install_banner_last_wanted";

    // Reads the stored moment at once. The clock must outlive the controller.
    PhoneBannerController(platform::Preferences *preferences, platform::Clock *clock,
                          QObject *parent = nullptr);

    const PhoneBannerState &state() const { return m_state; }

    // The close button: stores now and hides the banner for this page.
    Q_INVOKABLE void dismiss();
    // The linked devices are known and the banner is (or is not) wanted: stored, so that the
    // next page reserves the banner's place from its first frame.
    Q_INVOKABLE void remember(bool wanted);

    // The phone app's web page, a build setting.
    static QUrl downloadUrl();

signals:
    void stateChanged();

private:
    void publish(PhoneBannerState next);

    QPointer<platform::Preferences> m_preferences;
    platform::Clock *m_clock;
    PhoneBannerState m_state;
};

} // namespace pelto::home
