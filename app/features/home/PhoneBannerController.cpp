#include "features/home/PhoneBannerController.h"

#include "core/platform/Clock.h"
#include "core/platform/Preferences.h"
#include "features/home/HomeRules.h"

#ifndef PELTO_PHONE_APP_URL
#error "PELTO_PHONE_APP_URL is a build setting"
#endif

namespace pelto::home {

PhoneBannerController::PhoneBannerController(platform::Preferences *preferences,
                                             platform::Clock *clock, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_clock(clock) {
    m_state.downloadUrl = downloadUrl();
    if (m_preferences) {
        const std::optional<qint64> dismissedAt =
            m_preferences->getInt(QString::fromLatin1(kDismissedAtKey));
        m_state.dismissed =
            HomeRules::bannerDismissed(dismissedAt, m_clock->nowLocal().toMSecsSinceEpoch());
        m_state.expected =
            m_preferences->getBool(QString::fromLatin1(kLastWantedKey)).value_or(true);
    }
}

void PhoneBannerController::dismiss() {
    if (m_preferences) {
        m_preferences->setInt(QString::fromLatin1(kDismissedAtKey),
                              m_clock->nowLocal().toMSecsSinceEpoch());
    }
    PhoneBannerState next = m_state;
    next.dismissed = true;
    publish(next);
}

void PhoneBannerController::remember(bool wanted) {
    if (m_preferences && m_preferences->getBool(QString::fromLatin1(kLastWantedKey)) != wanted)
        m_preferences->setBool(QString::fromLatin1(kLastWantedKey), wanted);
    PhoneBannerState next = m_state;
    next.expected = wanted;
    publish(next);
}

QUrl PhoneBannerController::downloadUrl() {
    return QUrl(QStringLiteral(PELTO_PHONE_APP_URL));
}

void PhoneBannerController::publish(PhoneBannerState next) {
    if (next == m_state)
        return;
    m_state = next;
    emit stateChanged();
}

} // namespace pelto::home
