#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

namespace pelto::platform {
class Preferences;
}

namespace pelto::di {

class CurrentUser;
class UserProfile;

// The name the App greets the user with: the first non-empty of the stored "user_name", the
// profile's "display_name", the account's "display_name" (or, only when that entry is absent,
// "full_name"), the e-mail address up to its first at-sign; otherwise empty. Recomputed when
// any of them changes. UI thread; read by the header and the settings page.
class UserDisplayName : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Values are built by the registry")
    Q_PROPERTY(QString value READ value NOTIFY changed)
public:
    static constexpr auto kUserNameKey = "user_name";

    UserDisplayName(platform::Preferences *preferences, UserProfile *profile, CurrentUser *user,
                    QObject *parent = nullptr);

    QString value() const { return m_value; }

signals:
    void changed();

private:
    void recompute();

    platform::Preferences *m_preferences;
    UserProfile *m_profile;
    CurrentUser *m_user;
    QString m_value;
};

} // namespace pelto::di
