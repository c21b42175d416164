#pragma once

#include "domain/entities/DeepSessionState.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQmlIntegration>

#include <optional>

namespace pelto::home {

// The home page's rules as pure functions: today's minutes, the time texts, the gauge, the
// phone banner's dismissal and the goal picker's values (the side padding is the theme's, as on
// every page). Stateless; any thread. HomeFormat hands them to QML.
class HomeRules {
public:
    enum class GaugeColor { Orange, Success, Accent };

    static constexpr auto kDefaultName = "Focus Hero";
    static constexpr auto kDefaultSessionTitle = "Deep Session";
    static constexpr int kBannerQuietDays = 7;
    static constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

    // Finished deep work today (none while loading or failed counts 0) plus the running
    // session's elapsed seconds, in whole minutes.
    static qint64 todayMinutes(std::optional<qint64> finishedSeconds,
                               const domain::DeepSessionState &session);

    // Hours, ":" and minutes of the hour padded to two digits: 95 gives "1:35".
    static QString formatMinutesLarge(qint64 minutes);
    // Whole minutes padded to at least two digits, ":" and seconds: 6000 gives "100:00".
    static QString formatElapsed(qint64 seconds);
    // "of your 20 min goal".
    static QString goalLine(int goalMinutes);
    // The intention, or "Deep Session" when there is none or it is empty.
    static QString sessionTitle(const std::optional<QString> &intention);
    static QString displayName(const QString &name);

    // Idle: today's minutes against the goal, 0..1; a goal below one minute counts as reached
    // (1), rather than dividing by it. During a session: its share done, 0..1.
    static double idleProgress(qint64 todayMinutes, int goalMinutes);
    static double sessionProgress(const domain::DeepSessionState &session);
    static GaugeColor gaugeColor(bool sessionActive, double progress);

    // The gauge's width in a card W wide, and the focus card's side on a page H high.
    static double gaugeWidth(double cardWidth);
    static double focusCardSide(double pageHeight);

    // Whole days since the banner was dismissed (truncated); 0 for a moment in the future.
    static qint64 daysSince(qint64 dismissedAtMs, qint64 nowMs);
    // The banner stays hidden for 7 whole days after a dismissal.
    static bool bannerDismissed(std::optional<qint64> dismissedAtMs, qint64 nowMs);

    // The goal picker: 5, 10, ..., 180 minutes.
    static const QList<int> &goalOptions();
    // "5 min", "2 hr", "1 hr 30 min".
    static QString goalLabel(int minutes);
    // The wheel's first position: the goal's own item, else the first one.
    static int goalStartIndex(int goalMinutes);
};

// The home page's rules for QML.
class HomeFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit HomeFormat(QObject *parent = nullptr)
        : QObject(parent) {}

    Q_INVOKABLE int todayMinutes(double finishedSeconds, bool finishedKnown,
                                 const pelto::domain::DeepSessionState &session) const;
    Q_INVOKABLE QString minutesLarge(double minutes) const;
    Q_INVOKABLE QString elapsed(int seconds) const;
    Q_INVOKABLE QString goalLine(int goalMinutes) const;
    Q_INVOKABLE QString sessionTitle(const pelto::domain::DeepSessionState &session) const;
    Q_INVOKABLE QString displayName(const QString &name) const;
    // The set-up dialog's intention as the session takes it: an empty text is no intention.
    Q_INVOKABLE QVariant intentionOrNull(const QString &intention) const;
    Q_INVOKABLE double idleProgress(int todayMinutes, int goalMinutes) const;
    Q_INVOKABLE double sessionProgress(const pelto::domain::DeepSessionState &session) const;
    // "orange", "success" or "accent": the theme's colour slot.
    Q_INVOKABLE QString gaugeColor(bool sessionActive, double progress) const;
    Q_INVOKABLE double gaugeWidth(double cardWidth) const;
    Q_INVOKABLE double focusCardSide(double pageHeight) const;
};

} // namespace pelto::home
