#include "core/services/greeting/GreetingService.h"

#include "core/platform/Clock.h"

#include <QRandomGenerator>

#include <memory>

namespace pelto::services {

namespace {

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

GreetingService::GreetingService(platform::Clock *clock, InputsSource inputs, RandomIndex random,
                                 QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_inputs(std::move(inputs))
    , m_random(std::move(random)) {
    if (!m_random) {
        auto generator = std::make_shared<QRandomGenerator>(QRandomGenerator::securelySeeded());
        m_random = [generator](int size) { return int(generator->bounded(size)); };
    }
}

GreetingService::~GreetingService() = default;

QString GreetingService::timeBucket(int hour) {
    if (hour < 6)
        return QStringLiteral("night");
    if (hour < 12)
        return QStringLiteral("morning");
    if (hour < 17)
        return QStringLiteral("afternoon");
    if (hour < 21)
        return QStringLiteral("evening");
    return QStringLiteral("late");
}

int GreetingService::currentHour() const {
    return m_clock->nowLocal().time().hour();
}

QString GreetingService::cached(const QString &key, const std::function<QString()> &compute) {
    if (const auto it = m_cache.constFind(key); it != m_cache.cend())
        return it.value();
    // One line per screen: a new key of the same screen replaces the old entry.
    const QString prefix = key.section(QLatin1Char(':'), 0, 0) + QLatin1Char(':');
    m_cache.removeIf([&prefix](const auto &entry) { return entry.key().startsWith(prefix); });
    const QString text = compute();
    m_cache.insert(key, text);
    return text;
}

QString GreetingService::pick(const QStringList &lines) {
    return lines.at(m_random(int(lines.size())));
}

QString GreetingService::homeGreeting() {
    const Inputs in = m_inputs ? m_inputs() : Inputs{};
    const qint64 m = in.todayDeepWorkSeconds.value_or(0) / 60;
    const int s = in.streakDays.value_or(0);
    // The hour is read once so the key and the chosen list always agree.
    const int hour = currentHour();
    const QString key = QStringLiteral("home:%1:%2:%3:%4")
                            .arg(boolText(in.sessionActive))
                            .arg(m / 30)
                            .arg(boolText(s >= 3), timeBucket(hour));
    return cached(key, [&]() -> QString {
        if (in.sessionActive)
            return pick({QStringLiteral("Locked in."), QStringLiteral("Deep work mode."),
                         QStringLiteral("In the zone."), QStringLiteral("Focus on.")});
        if (m >= 60)
            return pick({QStringLiteral("%1min deep today. Keep stacking.").arg(m),
                         QStringLiteral("Solid grind today."),
                         QStringLiteral("%1min focused. Not bad.").arg(m)});
        if (s >= 3)
            return pick({QStringLiteral("%1 day streak. Don't break it.").arg(s),
                         QStringLiteral("Day %1. Compound effect is real.").arg(s),
                         QStringLiteral("%1 days locked in.").arg(s)});
        if (hour < 6)
            return pick({QStringLiteral("Up early. Let's get ahead."),
                         QStringLiteral("The quiet hours."),
                         QStringLiteral("Early bird gets the focus.")});
        if (hour < 12)
            return pick({QStringLiteral("Fresh start. Make it count."),
                         QStringLiteral("Time to build."), QStringLiteral("Let's get after it.")});
        if (hour < 17)
            return pick({QStringLiteral("Still time to ship something."),
                         QStringLiteral("The day isn't over yet."),
                         QStringLiteral("Afternoon grind.")});
        if (hour >= 21)
            return pick({QStringLiteral("Late night session?"), QStringLiteral("Night owl mode."),
                         QStringLiteral("Burning the midnight oil.")});
        return pick({QStringLiteral("One more push?"), QStringLiteral("Golden hour for deep work."),
                     QStringLiteral("Finish strong.")});
    });
}

QString GreetingService::journeyGreeting() {
    const Inputs in = m_inputs ? m_inputs() : Inputs{};
    const qint64 m = in.todayDeepWorkSeconds.value_or(0) / 60;
    const int s = in.streakDays.value_or(0);
    const QString key = QStringLiteral("journey:%1:%2").arg(boolText(s >= 7)).arg(m / 60);
    return cached(key, [&]() -> QString {
        if (s >= 7)
            return pick({QStringLiteral("Week-long streak. Respect."),
                         QStringLiteral("%1 days. You're on fire.").arg(s),
                         QStringLiteral("Consistency looks good on you.")});
        if (m < 120)
            return pick({QStringLiteral("The data tells the story."),
                         QStringLiteral("Every minute is a vote."),
                         QStringLiteral("Patterns reveal progress."),
                         QStringLiteral("Numbers don't lie."),
                         QStringLiteral("Your focus fingerprint.")});
        return pick({QStringLiteral("%1min logged. Beast mode.").arg(m),
                     QStringLiteral("Deep focus machine today.")});
    });
}

QString GreetingService::settingsGreeting() {
    const QString key = QStringLiteral("settings:") + timeBucket(currentHour());
    return cached(key, [this]() -> QString {
        return pick(
            {QStringLiteral("Dial it in."), QStringLiteral("Make it yours."),
             QStringLiteral("Fine-tune the machine."), QStringLiteral("Your workflow, your rules."),
             QStringLiteral("Optimize the setup."), QStringLiteral("Tweak. Test. Repeat.")});
    });
}

} // namespace pelto::services
