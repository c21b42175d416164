#include "core/database/FocusScoreRow.h"

#include "core/database/RecordText.h"
#include "core/database/RowReader.h"

#include <QHashFunctions>

namespace pelto::db {

FocusScoreRow FocusScoreRow::fromRow(const ResultRow &row, const QString &prefix) {
    const RowReader r(row, prefix);
    return FocusScoreRow{r.dateTime(QStringLiteral("timestamp")),
                         r.integer(QStringLiteral("score")),
                         r.text(QStringLiteral("state")),
                         r.integer(QStringLiteral("switch_count")),
                         r.integer(QStringLiteral("social_seconds")),
                         r.integer(QStringLiteral("micro_session_count"))};
}

QString FocusScoreRow::toString() const {
    return recordString(QStringLiteral("FocusScore"),
                        {QStringLiteral("timestamp: ") + recordText(timestamp),
                         QStringLiteral("score: ") + recordText(score),
                         QStringLiteral("state: ") + recordText(state),
                         QStringLiteral("switchCount: ") + recordText(switchCount),
                         QStringLiteral("socialSeconds: ") + recordText(socialSeconds),
                         QStringLiteral("microSessionCount: ") + recordText(microSessionCount)});
}

size_t qHash(const FocusScoreRow &r, size_t seed) {
    return qHashMulti(seed, r.timestamp, r.score, r.state, r.switchCount, r.socialSeconds,
                      r.microSessionCount);
}

} // namespace pelto::db
