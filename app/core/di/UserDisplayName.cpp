#include "core/di/UserDisplayName.h"

#include "core/di/CurrentUser.h"
#include "core/di/UserProfile.h"
#include "core/platform/Preferences.h"
#include "core/services/backend/JsonText.h"

namespace pelto::di {

UserDisplayName::UserDisplayName(platform::Preferences *preferences, UserProfile *profile,
                                 CurrentUser *user, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_profile(profile)
    , m_user(user) {
    connect(profile, &state::AsyncValue::changed, this, &UserDisplayName::recompute);
    connect(user, &CurrentUser::changed, this, &UserDisplayName::recompute);
    connect(preferences, &platform::Preferences::changed, this, [this](const QString &key) {
        if (key == QLatin1String(kUserNameKey))
            recompute();
    });
    recompute();
}

void UserDisplayName::recompute() {
    QString next = m_preferences->getString(QString::fromLatin1(kUserNameKey)).value_or(QString());
    if (next.isEmpty() && m_profile->hasData() && m_profile->profile())
        next = backend::jsonText(*m_profile->profile(), "display_name");
    const auto &user = m_user->user();
    if (next.isEmpty() && user) {
        const nlohmann::ordered_json &metadata = user->userMetadata;
        // "full_name" stands in only for an absent "display_name", not for an empty one.
        if (metadata.is_object() && metadata.contains("display_name"))
            next = backend::jsonText(metadata, "display_name");
        else
            next = backend::jsonText(metadata, "full_name");
    }
    if (next.isEmpty() && user) {
        const qsizetype at = user->email.indexOf(QLatin1Char('@'));
        next = at < 0 ? user->email : user->email.left(at);
    }
    if (next == m_value)
        return;
    m_value = next;
    emit changed();
}

} // namespace pelto::di
