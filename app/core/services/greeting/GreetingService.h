#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pelto::platform {
class Clock;
}

namespace pelto::services {

// The short line above the title of the home, journey and settings screens. Each line is a
// random pick that is cached under a key describing the user's situation, so a rebuilt screen
// keeps its line until the situation moves to another bucket. Owns the cache and the random
// source; UI thread; one per run, read by the screens' headers while they build.
class GreetingService : public QObject {
    Q_OBJECT
public:
    // The user's situation at the moment of a call. A value that is still loading or failed is
    // left empty and counts as 0.
    struct Inputs {
        bool sessionActive = false;
        std::optional<qint64> todayDeepWorkSeconds;
        std::optional<int> streakDays;
    };
    using InputsSource = std::function<Inputs()>;
    // Returns a uniformly random index in [0, size).
    using RandomIndex = std::function<int(int size)>;

    // `random` defaults to an unseeded generator owned by the service.
    GreetingService(platform::Clock *clock, InputsSource inputs, RandomIndex random = {},
                    QObject *parent = nullptr);
    ~GreetingService() override;

    QString homeGreeting();
    QString journeyGreeting();
    QString settingsGreeting();

    // "night", "morning", "afternoon", "evening" or "late" for a local hour.
    static QString timeBucket(int hour);

private:
    QString cached(const QString &key, const std::function<QString()> &compute);
    QString pick(const QStringList &lines);
    int currentHour() const;

    platform::Clock *m_clock;
    InputsSource m_inputs;
    RandomIndex m_random;
    QHash<QString, QString> m_cache;
};

} // namespace pelto::services
