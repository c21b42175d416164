#pragma once

#include "data/datasources/agent/DistractionBreakdownEntry.h"
#include "data/datasources/agent/HourlyFocusRow.h"
#include "data/datasources/agent/LeakDiagnosis.h"
#include "data/datasources/agent/OffSessionFocusBlocks.h"

#include <QList>

namespace pelto::data {

// The four analyses of one day, made from one read of its rows; each is what its own call on
// the bridge gives. The empty value (24 empty hours, nothing else) stands for a day that could
// not be read.
struct DayAnalyses {
    LeakDiagnosis leaks;
    QList<DistractionBreakdownEntry> distractions;
    OffSessionFocusBlocks blocks;
    QList<HourlyFocusRow> hours = QList<HourlyFocusRow>(24);

    bool operator==(const DayAnalyses &) const = default;
};

} // namespace pelto::data
