#pragma once

#include "data/datasources/agent/ConcentrationLeak.h"

#include <QList>

namespace pelto::data {

// The concentration leaks of one day, strongest first, and the type of the strongest ("" when
// there is none). A value read by the daily report.
struct LeakDiagnosis {
    Q_GADGET
    Q_PROPERTY(QList<pelto::data::ConcentrationLeak> leaks MEMBER leaks)
    Q_PROPERTY(QString dominantLeak MEMBER dominantLeak)
public:
    QList<ConcentrationLeak> leaks;
    QString dominantLeak;

    bool operator==(const LeakDiagnosis &) const = default;
};

} // namespace pelto::data
