#include "features/home/HomeRules.h"

#include <algorithm>
#include <limits>

namespace pelto::home {

qint64 HomeRules::todayMinutes(std::optional<qint64> finishedSeconds,
                               const domain::DeepSessionState &session) {
    qint64 seconds = std::max<qint64>(finishedSeconds.value_or(0), 0);
    if (session.isActive)
        seconds += std::max(session.elapsedSeconds, 0);
    return seconds / 60;
}

QString HomeRules::formatMinutesLarge(qint64 minutes) {
    minutes = std::max<qint64>(minutes, 0);
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString HomeRules::formatElapsed(qint64 seconds) {
    seconds = std::max<qint64>(seconds, 0);
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString HomeRules::goalLine(int goalMinutes) {
    return QStringLiteral("of your %1 min goal").arg(goalMinutes);
}

QString HomeRules::sessionTitle(const std::optional<QString> &intention) {
    if (!intention || intention->isEmpty())
        return QString::fromLatin1(kDefaultSessionTitle);
    return *intention;
}

QString HomeRules::displayName(const QString &name) {
    return name.isEmpty() ? QString::fromLatin1(kDefaultName) : name;
}

double HomeRules::idleProgress(qint64 todayMinutes, int goalMinutes) {
    if (goalMinutes < 1)
        return 1.0;
    return std::clamp(double(todayMinutes) / double(goalMinutes), 0.0, 1.0);
}

double HomeRules::sessionProgress(const domain::DeepSessionState &session) {
    if (session.durationSeconds < 1)
        return 0.0;
    return std::clamp(double(session.elapsedSeconds) / double(session.durationSeconds), 0.0, 1.0);
}

HomeRules::GaugeColor HomeRules::gaugeColor(bool sessionActive, double progress) {
    if (sessionActive)
        return GaugeColor::Accent;
    return progress >= 1.0 ? GaugeColor::Success : GaugeColor::Orange;
}

double HomeRules::gaugeWidth(double cardWidth) {
    return std::clamp(cardWidth * 0.85, 0.0, 650.0);
}

double HomeRules::focusCardSide(double pageHeight) {
    return std::clamp(pageHeight * 0.75, 300.0, 550.0);
}

qint64 HomeRules::daysSince(qint64 dismissedAtMs, qint64 nowMs) {
    if (dismissedAtMs >= nowMs)
        return 0;
    qint64 elapsed = 0;
    // A hand-edited moment far in the past must not wrap around.
    if (__builtin_sub_overflow(nowMs, dismissedAtMs, &elapsed))
        return std::numeric_limits<qint64>::max() / kDayMs;
    return elapsed / kDayMs;
}

bool HomeRules::bannerDismissed(std::optional<qint64> dismissedAtMs, qint64 nowMs) {
    return dismissedAtMs && daysSince(*dismissedAtMs, nowMs) < kBannerQuietDays;
}

const QList<int> &HomeRules::goalOptions() {
    static const QList<int> options = [] {
        QList<int> out;
        for (int i = 1; i <= 36; ++i)
            out << 5 * i;
        return out;
    }();
    return options;
}

QString HomeRules::goalLabel(int minutes) {
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes);
    if (minutes % 60 == 0)
        return QStringLiteral("%1 hr").arg(minutes / 60);
    return QStringLiteral("%1 hr %2 min").arg(minutes / 60).arg(minutes % 60);
}

int HomeRules::goalStartIndex(int goalMinutes) {
    return std::max(0, int(goalOptions().indexOf(goalMinutes)));
}

int HomeFormat::todayMinutes(double finishedSeconds, bool finishedKnown,
                             const domain::DeepSessionState &session) const {
    const std::optional<qint64> finished =
        finishedKnown ? std::optional<qint64>(qint64(finishedSeconds)) : std::nullopt;
    return int(std::min<qint64>(HomeRules::todayMinutes(finished, session),
                                std::numeric_limits<int>::max()));
}

QString HomeFormat::minutesLarge(double minutes) const {
    return HomeRules::formatMinutesLarge(qint64(minutes));
}

QString HomeFormat::elapsed(int seconds) const {
    return HomeRules::formatElapsed(seconds);
}

QString HomeFormat::goalLine(int goalMinutes) const {
    return HomeRules::goalLine(goalMinutes);
}

QString HomeFormat::sessionTitle(const domain::DeepSessionState &session) const {
    return HomeRules::sessionTitle(session.intention);
}

QString HomeFormat::displayName(const QString &name) const {
    return HomeRules::displayName(name);
}

QVariant HomeFormat::intentionOrNull(const QString &intention) const {
    return intention.isEmpty() ? QVariant() : QVariant(intention);
}

double HomeFormat::idleProgress(int todayMinutes, int goalMinutes) const {
    return HomeRules::idleProgress(todayMinutes, goalMinutes);
}

double HomeFormat::sessionProgress(const domain::DeepSessionState &session) const {
    return HomeRules::sessionProgress(session);
}

QString HomeFormat::gaugeColor(bool sessionActive, double progress) const {
    switch (HomeRules::gaugeColor(sessionActive, progress)) {
    case HomeRules::GaugeColor::Success:
        return QStringLiteral("success");
    case HomeRules::GaugeColor::Accent:
        return QStringLiteral("accent");
    case HomeRules::GaugeColor::Orange:
        break;
    }
    return QStringLiteral("orange");
}

double HomeFormat::gaugeWidth(double cardWidth) const {
    return HomeRules::gaugeWidth(cardWidth);
}

double HomeFormat::focusCardSide(double pageHeight) const {
    return HomeRules::focusCardSide(pageHeight);
}

} // namespace pelto::home
