#pragma once

#include <QMetaType>
#include <QString>

namespace pelto::data {

// The day's uninterrupted stretches in one application: the longest (minutes and application
// name), the mean length and how many there were. All zero and "" for a day without one. A
// value read by the daily report.
struct OffSessionFocusBlocks {
    Q_GADGET
    Q_PROPERTY(int bestBlockMin MEMBER bestBlockMin)
    Q_PROPERTY(QString bestBlockApp MEMBER bestBlockApp)
    Q_PROPERTY(int avgBlockMin MEMBER avgBlockMin)
    Q_PROPERTY(int totalBlocks MEMBER totalBlocks)
public:
    int bestBlockMin = 0;
    QString bestBlockApp;
    int avgBlockMin = 0;
    int totalBlocks = 0;

    bool operator==(const OffSessionFocusBlocks &) const = default;
};

} // namespace pelto::data
