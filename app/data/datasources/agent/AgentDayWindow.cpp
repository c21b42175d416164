#include "data/datasources/agent/AgentDayWindow.h"

namespace pelto::data {

namespace {

constexpr qint64 kDaySeconds = 86'400;

QString utcStamp(const QDateTime &moment) {
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

} // namespace

AgentDayWindow AgentDayWindow::of(const QDateTime &day) {
    // startOfDay, not 00:00: where the clock jumps at midnight the day starts at 01:00.
    const QDateTime start = day.toLocalTime().date().startOfDay();
    return {utcStamp(start), utcStamp(start.addSecs(kDaySeconds))};
}

} // namespace pelto::data
