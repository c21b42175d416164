#include "core/database/FocusScoresCompanion.h"

namespace pelto::db {

FocusScoresCompanion FocusScoresCompanion::insert(QDateTime timestamp, qint64 score, QString state,
                                                  qint64 switchCount, qint64 socialSeconds,
                                                  qint64 microSessionCount) {
    FocusScoresCompanion c;
    c.timestamp = std::move(timestamp);
    c.score = std::move(score);
    c.state = std::move(state);
    c.switchCount = std::move(switchCount);
    c.socialSeconds = std::move(socialSeconds);
    c.microSessionCount = std::move(microSessionCount);
    return c;
}

ColumnValues FocusScoresCompanion::toColumns() const {
    ColumnValues out;
    if (timestamp.present())
        out.push_back({QStringLiteral("timestamp"), toSql(timestamp.value())});
    if (score.present())
        out.push_back({QStringLiteral("score"), toSql(score.value())});
    if (state.present())
        out.push_back({QStringLiteral("state"), toSql(state.value())});
    if (switchCount.present())
        out.push_back({QStringLiteral("switch_count"), toSql(switchCount.value())});
    if (socialSeconds.present())
        out.push_back({QStringLiteral("social_seconds"), toSql(socialSeconds.value())});
    if (microSessionCount.present())
        out.push_back({QStringLiteral("micro_session_count"), toSql(microSessionCount.value())});
    if (rowid.present())
        out.push_back({QStringLiteral("rowid"), toSql(rowid.value())});
    return out;
}

QString FocusScoresCompanion::toString() const {
    return recordString(QStringLiteral("FocusScoresCompanion"),
                        {QStringLiteral("timestamp: ") + timestamp.toString(),
                         QStringLiteral("score: ") + score.toString(),
                         QStringLiteral("state: ") + state.toString(),
                         QStringLiteral("switchCount: ") + switchCount.toString(),
                         QStringLiteral("socialSeconds: ") + socialSeconds.toString(),
                         QStringLiteral("microSessionCount: ") + microSessionCount.toString(),
                         QStringLiteral("rowid: ") + rowid.toString()});
}

} // namespace pelto::db
