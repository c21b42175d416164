#pragma once

#include <QMetaType>
#include <QString>
#include <QtQmlIntegration>

namespace pelto::data {

// How often the user switched into one application or web site during a day. `bundleId` is the
// application id, or "_site:" and the site's name for a page in a browser. A value read by the
// daily report.
struct DistractionBreakdownEntry {
    Q_GADGET
    QML_VALUE_TYPE(distractionBreakdownEntry)
    Q_PROPERTY(QString app MEMBER app)
    Q_PROPERTY(QString bundleId MEMBER bundleId)
    Q_PROPERTY(int count MEMBER count)
    Q_PROPERTY(QString category MEMBER category)
public:
    QString app;
    QString bundleId;
    int count = 0;
    QString category;

    bool operator==(const DistractionBreakdownEntry &) const = default;
};

} // namespace pelto::data
