#pragma once

#include "features/dashboard/DashboardRules.h"
#include "features/dashboard/DashboardState.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQmlIntegration>

#include <optional>
#include <utility>
#include <vector>

namespace pelto::platform {
class Clock;
}
namespace pelto::services {
class AppIndexService;
}
namespace pelto::supabase {
class SupabaseService;
}

namespace pelto::dashboard {

// The "Focus Report" page's figures: the signed-in user's deep-work sessions as the backend
// holds them, for a day, a week or thirty days ending on the anchor's date. Every setter
// publishes the new period or anchor at once and starts a load of the newest 500 sessions;
// the figures follow when it ends. Only the newest load counts: an older one that ends later
// is dropped. When the newest load fails, the figures stay only if they are those of the period
// and anchor in force; otherwise they become zeros, so figures of another period never stand
// under this period's header. Nothing else reloads (not sign-in, not new sessions, not the
// passing of time). Lives for the run; UI thread.
class DashboardController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The registry makes the dashboard controller")
    Q_PROPERTY(pelto::dashboard::DashboardState state READ state NOTIFY stateChanged)
public:
    static constexpr auto kLoadFailedLog = "Ostrel: Failed to load dashboard data: ";

    // `service` and `clock` must outlive the controller; without an app index the recent apps
    // show their letter tiles. Starts the first load (and the icon folder's) without waiting.
    DashboardController(supabase::SupabaseService *service, platform::Clock *clock,
                        services::AppIndexService *appIndex = nullptr, QObject *parent = nullptr);

    const DashboardState &state() const { return m_state; }
    // Loads started and not yet ended.
    int loadsInFlight() const { return m_inFlight; }

    Q_INVOKABLE void setSelectedPeriod(pelto::dashboard::DashboardPeriod period);
    // A moment after now is taken as now.
    Q_INVOKABLE void setAnchorDate(const QDateTime &anchor);
    // The anchor back at the present moment (the page's "Today").
    Q_INVOKABLE void showToday();
    // One period back (−1) or forward (+1), no later than now.
    Q_INVOKABLE void stepPeriod(int delta);
    // The picker's date, from its first local moment.
    Q_INVOKABLE void pickDate(int year, int month, int day);
    // Loads again with the period and anchor in force (the page's "Retry").
    Q_INVOKABLE void reload();

    // What the page shows of `state` at the present moment.
    Q_INVOKABLE pelto::dashboard::DashboardView
    present(const pelto::dashboard::DashboardState &state) const;
    Q_INVOKABLE QString prettyAppName(const QString &bundleId) const;
    Q_INVOKABLE QString appInitial(const QString &bundleId) const;
    // The application's icon in the icon folder when it exists now; else empty.
    Q_INVOKABLE QUrl appIconUrl(const QString &bundleId) const;

signals:
    void stateChanged();

private:
    void startLoad();
    QCoro::Task<void> load(quint64 generation);
    QCoro::Task<void> loadAppSupportPath();
    void applyRows(const std::vector<DashboardRules::Row> &fetched);
    void applyFailure(const QString &error);
    void publish(DashboardState next);
    std::pair<DashboardPeriod, QDate> periodKey() const;

    QPointer<supabase::SupabaseService> m_service;
    QPointer<platform::Clock> m_clock;
    QPointer<services::AppIndexService> m_appIndex;
    DashboardState m_state;
    // The period and anchor day the shown figures belong to; none before the first figures.
    std::optional<std::pair<DashboardPeriod, QDate>> m_figuresKey;
    quint64 m_generation = 0;
    int m_inFlight = 0;
};

} // namespace pelto::dashboard
