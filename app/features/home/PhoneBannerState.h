#pragma once

#include <QMetaType>
#include <QUrl>
#include <QtQmlIntegration>

namespace pelto::home {

// Whether the user closed the phone-app banner within the last seven days, whether the banner
// was wanted the last time the linked devices were known (the page keeps its place until they
// are known again), and where its "Download" button leads. Published by PhoneBannerController.
struct PhoneBannerState {
    Q_GADGET
    QML_VALUE_TYPE(phoneBannerState)
    Q_PROPERTY(bool dismissed MEMBER dismissed)
    Q_PROPERTY(bool expected MEMBER expected)
    Q_PROPERTY(QUrl downloadUrl MEMBER downloadUrl)
public:
    bool dismissed = false;
    // Nothing known yet (a first run): a user without a phone linked, so wanted.
    bool expected = true;
    QUrl downloadUrl;

    bool operator==(const PhoneBannerState &other) const = default;
};

} // namespace pelto::home

Q_DECLARE_METATYPE(pelto::home::PhoneBannerState)
