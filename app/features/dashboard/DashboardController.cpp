#include "features/dashboard/DashboardController.h"

#include "core/async/DetachedTask.h"
#include "core/platform/Clock.h"
#include "core/services/AppIcons.h"
#include "core/services/AppIndexService.h"
#include "core/services/supabase/SupabaseService.h"
#include "core/state/JsonVariant.h"

#include <QDebug>

#include <exception>
#include <stdexcept>

namespace pelto::dashboard {

DashboardController::DashboardController(supabase::SupabaseService *service, platform::Clock *clock,
                                         services::AppIndexService *appIndex, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_clock(clock)
    , m_appIndex(appIndex) {
    m_state.anchorDate = m_clock ? m_clock->nowLocal() : QDateTime::currentDateTime();
    async::startDetached(loadAppSupportPath(), QStringLiteral("Ostrel: No app icon folder"));
    startLoad();
}

void DashboardController::setSelectedPeriod(DashboardPeriod period) {
    DashboardState next = m_state;
    next.selectedPeriod = period;
    publish(std::move(next));
    startLoad();
}

void DashboardController::setAnchorDate(const QDateTime &anchor) {
    const QDateTime now = m_clock ? m_clock->nowLocal() : QDateTime::currentDateTime();
    DashboardState next = m_state;
    next.anchorDate = (!anchor.isValid() || anchor > now) ? now : anchor.toLocalTime();
    publish(std::move(next));
    startLoad();
}

void DashboardController::showToday() {
    setAnchorDate(m_clock ? m_clock->nowLocal() : QDateTime::currentDateTime());
}

void DashboardController::stepPeriod(int delta) {
    setAnchorDate(DashboardRules::stepAnchor(m_state.anchorDate, m_state.selectedPeriod, delta));
}

void DashboardController::pickDate(int year, int month, int day) {
    const QDate date(year, month, day);
    if (!date.isValid())
        return;
    // Where the clocks skip midnight, the day starts later; QDateTime(date, 00:00) would be
    // invalid there and taken for today.
    setAnchorDate(date.startOfDay());
}

void DashboardController::reload() {
    startLoad();
}

DashboardView DashboardController::present(const DashboardState &state) const {
    const QDateTime now = m_clock ? m_clock->nowLocal() : QDateTime::currentDateTime();
    return DashboardRules::present(state, now);
}

QString DashboardController::prettyAppName(const QString &bundleId) const {
    return DashboardRules::prettyAppName(bundleId);
}

QString DashboardController::appInitial(const QString &bundleId) const {
    return DashboardRules::appInitial(bundleId);
}

QUrl DashboardController::appIconUrl(const QString &bundleId) const {
    return services::AppIcons::iconUrl(m_state.appSupportPath, bundleId);
}

void DashboardController::startLoad() {
    const quint64 generation = ++m_generation;
    ++m_inFlight;
    DashboardState next = m_state;
    next.loading = true;
    publish(std::move(next));
    async::startDetached(load(generation), QStringLiteral("Ostrel: dashboard load"));
}

QCoro::Task<void> DashboardController::load(quint64 generation) {
    QPointer<DashboardController> self(this);
    QPointer<supabase::SupabaseService> service = m_service;
    std::vector<DashboardRules::Row> rows;
    std::exception_ptr failure;
    try {
        if (!service)
            throw std::runtime_error("no backend gateway");
        rows = co_await service->getDeepSessions();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    --m_inFlight;
    // A newer load was started meanwhile: its answer (or its failure) is the one to show.
    if (generation != m_generation)
        co_return;
    if (!failure) {
        try {
            applyRows(rows);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    applyFailure(async::errorText(failure));
}

QCoro::Task<void> DashboardController::loadAppSupportPath() {
    QPointer<services::AppIndexService> index = m_appIndex;
    if (!index)
        co_return;
    QPointer<DashboardController> self(this);
    const QString path = co_await index->getAppSupportPath();
    if (!self || path.isEmpty())
        co_return;
    DashboardState next = m_state;
    next.appSupportPath = path;
    publish(std::move(next));
}

void DashboardController::applyRows(const std::vector<DashboardRules::Row> &fetched) {
    const QDateTime now = m_clock ? m_clock->nowLocal() : QDateTime::currentDateTime();
    // A length no session can have (a row written by hand, by a faulty client) would outweigh
    // every other figure and wreck the texts that show it.
    std::vector<DashboardRules::Row> rows;
    rows.reserve(fetched.size());
    for (const DashboardRules::Row &row : fetched)
        rows.push_back(DashboardRules::withPossibleLength(row, now));
    // The period and anchor in force now, when the rows have come.
    const QDate today = now.date();
    const DashboardRules::Figures figures =
        DashboardRules::aggregate(rows, m_state.selectedPeriod, m_state.anchorDate.date(), today);
    DashboardState next = m_state;
    next.sessions.clear();
    for (size_t index : figures.inPeriod)
        next.sessions.append(state::toVariantMap(rows[index]));
    next.deepWorkMinutes = figures.deepWorkMinutes;
    next.personalBestMinutes = figures.personalBestMinutes;
    next.streak = figures.streak;
    next.avgSessionMinutes = figures.avgSessionMinutes;
    next.dailyBuckets = figures.buckets;
    next.loading = false;
    next.loadFailed = false;
    m_figuresKey = periodKey();
    publish(std::move(next));
}

void DashboardController::applyFailure(const QString &error) {
    qInfo().noquote() << QString::fromLatin1(kLoadFailedLog) + error;
    DashboardState next = m_state;
    next.loading = false;
    next.loadFailed = true;
    if (m_figuresKey != periodKey()) {
        next.sessions.clear();
        next.deepWorkMinutes = 0;
        next.personalBestMinutes = 0;
        next.streak = 0;
        next.avgSessionMinutes = 0.0;
        next.dailyBuckets =
            DashboardRules::emptyBuckets(m_state.selectedPeriod, m_state.anchorDate.date());
        m_figuresKey = periodKey();
    }
    publish(std::move(next));
}

void DashboardController::publish(DashboardState next) {
    if (next == m_state)
        return;
    m_state = std::move(next);
    emit stateChanged();
}

std::pair<DashboardPeriod, QDate> DashboardController::periodKey() const {
    return {m_state.selectedPeriod, m_state.anchorDate.date()};
}

} // namespace pelto::dashboard
