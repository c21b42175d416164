#pragma once

#include <QMetaType>
#include <QString>
#include <QtQmlIntegration>

namespace pelto::data {

// One kind of concentration leak found in a day of agent events, with its strength (0..100),
// the measured fact behind it and a fixed tip. A value read by the daily report.
struct ConcentrationLeak {
    Q_GADGET
    QML_VALUE_TYPE(concentrationLeak)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(int score MEMBER score)
    Q_PROPERTY(QString evidence MEMBER evidence)
    Q_PROPERTY(QString tip MEMBER tip)
public:
    QString type;
    QString icon;
    int score = 0;
    QString evidence;
    QString tip;

    bool operator==(const ConcentrationLeak &) const = default;
};

} // namespace pelto::data
