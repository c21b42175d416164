// The nudge half of TrackingService: session edges, drift nudges, the distraction overlay, the
// almost-there and encouragement overlays, the warm-up invitation outside sessions and the
// overlay's answers. Just over 400 lines: each nudge reads the same session and drift state of
// TrackingService, which keeps them in one file.

#include "core/platform/LogLine.h"
#include "core/services/tracking/TrackingService.h"

#include "core/async/DetachedTask.h"
#include "core/platform/Clock.h"
#include "core/services/classification/AppClassificationService.h"
#include "data/datasources/platform/ChannelCall.h"
#include "data/datasources/platform/OverlayPlatform.h"
#include "domain/usecases/DetectDistraction.h"
#include "l10n/AppStrings.h"

#include "appid/KnownApps.h"

#include <QDebug>

#include <array>

namespace pelto::tracking {

namespace {

// Window titles of the well-known time sinks, matched as substrings of the lower-cased title.
// Only browser titles are judged by them.
constexpr std::array<const char *, 10> kDistractingTitleKeywords = {
    "twitter", "x.com",  "instagram", "facebook", "reddit",
    "youtube", "tiktok", "netflix",   "twitch",   "hacker news",
};

// Classification scores: above kDistractingAbove is a distraction, below kProductiveBelow is
// productive work.
constexpr qint64 kDistractingAbove = 6;
constexpr qint64 kProductiveBelow = 4;

// Both compare the whole application id (unlike the agent bridge's keyword rules, which look
// for substrings of the id).
bool isOwnAppId(const QString &bundleId) {
    return bundleId ==
           QLatin1String(appid::kPeltoAppId.data(), qsizetype(appid::kPeltoAppId.size()));
}

bool isBrowserId(const QString &bundleId) {
    return appid::isKnownBrowser(bundleId.toStdString());
}

bool hasDistractingTitle(const std::optional<QString> &title) {
    const QString lower = title.value_or(QString()).toLower();
    for (const char *keyword : kDistractingTitleKeywords) {
        if (lower.contains(QLatin1String(keyword)))
            return true;
    }
    return false;
}

QString distractionText(domain::DistractionReason reason) {
    switch (reason) {
    case domain::DistractionReason::rapidSwitching:
        return QStringLiteral("You've been bouncing between apps. Pick a lane — I'll wait.");
    case domain::DistractionReason::microSessions:
        return QStringLiteral("Lots of quick dips. Try settling into one thing.");
    case domain::DistractionReason::socialBounce:
        return QStringLiteral("Quick social check? I'll be here when you're back.");
    case domain::DistractionReason::privateSpike:
        return QStringLiteral("Spending a lot of time in private browsing during work hours.");
    case domain::DistractionReason::lateNightDrift:
        return QStringLiteral(
            "It's getting late. Whatever you're scrolling can wait. Get some rest.");
    }
    return {};
}

// The host is only asked to bring the application forward; its answer does not matter.
QCoro::Task<void> sendWithoutAnswer(HostChannel *channel, QString method, Value arguments) {
    const HostReply reply =
        co_await data::ChannelCall::invoke(channel, std::move(method), std::move(arguments));
    Q_UNUSED(reply);
}

} // namespace

// --- reads ---------------------------------------------------------------------------------

domain::DeepSessionState TrackingService::sessionState() const {
    return m_session ? m_session->state() : domain::DeepSessionState();
}

void TrackingService::sessionCall(const std::function<void(TrackedSession *)> &call) {
    if (!m_session)
        return;
    try {
        call(m_session);
    } catch (...) {
        // The session's failure is not the tracking's: carry on.
    }
}

domain::AppCategoryInfo TrackingService::classificationOf(const QString &bundleId) const {
    services::AppClassificationService *classification =
        m_classification ? m_classification() : nullptr;
    return classification ? classification->getInfo(bundleId)
                          : services::AppClassificationService::defaultInfo();
}

int TrackingService::nudgeCooldownSeconds() const {
    return m_nudgeCooldownSeconds ? m_nudgeCooldownSeconds() : kDefaultNudgeCooldownSeconds;
}

bool TrackingService::cooldownActive() const {
    return m_lastNudgeAt &&
           m_clock->monotonic() - *m_lastNudgeAt < std::chrono::seconds(nudgeCooldownSeconds());
}

bool TrackingService::snoozed() const {
    return m_snoozedUntil && m_clock->monotonic() < *m_snoozedUntil;
}

bool TrackingService::hasDistractingBrowserTitle(const QString &bundleId,
                                                 const std::optional<QString> &title) const {
    return isBrowserId(bundleId) && hasDistractingTitle(title);
}

// --- session edges -------------------------------------------------------------------------

void TrackingService::checkSessionEdges(const domain::DeepSessionState &session, bool fromEvent) {
    if (session.isActive && !m_wasSessionActive) {
        m_almostThereShown = false;
        m_encouragementShown = false;
        m_driftNudgeCount = 0;
        m_lastProductiveBundleId.reset();
        m_breakTimer.reset();
        m_untrackedFocusSince.reset();
        logLine(QStringLiteral("Ostrel: Per-session nudge state reset"));
        if (fromEvent) {
            if (!session.focusApps.isEmpty())
                m_lastProductiveBundleId = session.focusApps.constFirst();
            logLine(QStringLiteral("Ostrel: New session detected — nudge state reset"));
        }
    } else if (!session.isActive && m_wasSessionActive) {
        m_warmupShown = false;
        m_untrackedFocusSince.reset();
    }
    m_wasSessionActive = session.isActive;
}

// --- event path ----------------------------------------------------------------------------

void TrackingService::runEventRules(const domain::ActivityEvent &event,
                                    const std::optional<QString> &appName) {
    const domain::DeepSessionState session = sessionState();
    checkSessionEdges(session, true);
    if (!session.isActive) {
        checkWarmup();
        return;
    }
    if (snoozed())
        return;

    const bool hasFocusApps = !session.focusApps.isEmpty();
    if (event.type == domain::EventType::appSwitch) {
        const QString &bundleId = event.appBundleId;
        if (isOwnAppId(bundleId)) {
            m_driftNudgeCount = 0;
            return;
        }
        if (hasFocusApps) {
            const bool focusApp = session.focusApps.contains(bundleId);
            if (focusApp && !isBrowserId(bundleId)) {
                m_driftNudgeCount = 0;
                m_lastProductiveBundleId = bundleId;
            } else if (focusApp) {
                if (hasDistractingTitle(event.windowTitle)) {
                    driftNudge(nudgeText(bundleId, appName));
                } else {
                    m_driftNudgeCount = 0;
                    m_lastProductiveBundleId = bundleId;
                }
            } else if (!checkAlmostThere(session)) {
                driftNudge(nudgeText(bundleId, appName));
            }
            return;
        }
        if (checkAlmostThere(session))
            return;
        if (classificationOf(bundleId).distractionScore > kDistractingAbove) {
            driftNudge(nudgeText(bundleId, appName));
            return;
        }
        if (hasDistractingBrowserTitle(bundleId, event.windowTitle)) {
            driftNudge(QStringLiteral("That looks like a distraction. Stay focused!"));
            return;
        }
        m_lastProductiveBundleId = bundleId;
    }

    if (hasFocusApps)
        return;
    const QDateTime now = m_clock->nowLocal();
    const domain::DistractionResult result = m_detectDistraction->call(m_recentEvents, now);
    if (!result.isDistracted)
        return;
    if (cooldownActive()) {
        logLine(QStringLiteral("Ostrel: Nudge suppressed — cooldown active (%1s)")
                    .arg(nudgeCooldownSeconds()));
        return;
    }
    if (m_driftNudgeCount >= kMaxDriftNudges) {
        logLine(QStringLiteral("Ostrel: Max drift nudges (2) reached — silent"));
        return;
    }
    ++m_driftNudgeCount;
    logLine(
        QStringLiteral("Ostrel: Distraction detected! (drift nudge %1/2)").arg(m_driftNudgeCount));
    m_lastNudgeAt = m_clock->monotonic();
    showDistractionOverlay(result);
}

void TrackingService::driftNudge(const QString &message) {
    if (m_driftNudgeCount >= kMaxDriftNudges) {
        logLine(QStringLiteral("Ostrel: Max drift nudges (2) reached — silent"));
        return;
    }
    // A nudge held back by the cooldown still uses up one of the session's drift nudges.
    focusAppNudge(message);
    ++m_driftNudgeCount;
}

void TrackingService::focusAppNudge(const QString &message) {
    if (cooldownActive()) {
        logLine(QStringLiteral("Ostrel: Focus-app nudge suppressed — cooldown active"));
        return;
    }
    logLine(QStringLiteral("Ostrel: Focus-app nudge — ") + message);
    m_lastNudgeAt = m_clock->monotonic();
    sessionCall([](TrackedSession *session) { session->onUrgeDetected(); });
    showOverlay(QStringLiteral("concerned"), 10, message, true);
}

void TrackingService::showDistractionOverlay(const domain::DistractionResult &result) {
    if (result.reasons.isEmpty())
        return;
    const QString text = distractionText(result.reasons.constFirst());
    logLine(QStringLiteral("Ostrel: Showing overlay - ") + text);
    sessionCall([](TrackedSession *session) { session->onUrgeDetected(); });
    const bool alert = result.severity == domain::DistractionSeverity::hard;
    showOverlay(alert ? QStringLiteral("alert") : QStringLiteral("concerned"), 10, text, true);
}

bool TrackingService::checkAlmostThere(const domain::DeepSessionState &session) {
    if (m_almostThereShown)
        return false;
    const int remaining = session.durationSeconds - session.elapsedSeconds;
    if (remaining < 1 || remaining > kAlmostThereSeconds)
        return false;
    m_almostThereShown = true;
    logLine(QStringLiteral("Ostrel: Almost-there nudge (%1s left)").arg(remaining));
    showOverlay(QStringLiteral("happy"), 10, QStringLiteral("You're so close."), false);
    sessionCall([](TrackedSession *session) { session->onUrgeDetected(); });
    return true;
}

QString TrackingService::nudgeText(const QString &bundleId,
                                   const std::optional<QString> &appName) const {
    // A host that answered with an empty name named nothing.
    const QString name = appName && !appName->isEmpty()
                             ? *appName
                             : bundleId.mid(bundleId.lastIndexOf(QLatin1Char('.')) + 1);
    const domain::AppCategoryInfo info = classificationOf(bundleId);
    if (info.distractionScore > 7) {
        if (info.category == QLatin1String("Social Media"))
            return QStringLiteral("Social media can wait — your focus session is running.");
        if (info.category == QLatin1String("Entertainment"))
            return name + QStringLiteral(" is fun, but not right now. Back to work?");
        return name + QStringLiteral(" is pulling you away. Let's refocus.");
    }
    if (info.distractionScore >= 6)
        return name + QStringLiteral(" isn't in your focus zone. Back to your session?");
    if (info.category == QLatin1String("Communication"))
        return QStringLiteral("Quick ") + name + QStringLiteral(" check? Don't let it spiral.");
    if (info.category == QLatin1String("Browser"))
        return QStringLiteral("Browsing can be a rabbit hole. Stay on task.");
    return QStringLiteral("You've drifted to ") + name + QStringLiteral(". Back to your session?");
}

// --- re-nudge tick and warm-up -------------------------------------------------------------

void TrackingService::onReNudgeTick() {
    const domain::DeepSessionState session = sessionState();
    checkSessionEdges(session, false);
    if (!session.isActive) {
        checkWarmup();
        return;
    }
    if (snoozed())
        return;

    const std::optional<QString> &app = m_state.activeApp;
    const bool hasFocusApps = !session.focusApps.isEmpty();
    const bool focusApp = app && session.focusApps.contains(*app);

    if (!m_encouragementShown && session.durationSeconds > 0 && app) {
        const double progress = double(session.elapsedSeconds) / double(session.durationSeconds);
        const bool productive = hasFocusApps
                                    ? focusApp && !isBrowserId(*app)
                                    : classificationOf(*app).distractionScore < kProductiveBelow;
        if (progress >= 0.75 && productive) {
            m_encouragementShown = true;
            logLine(QStringLiteral("Ostrel: Mid-session encouragement at %1%")
                        .arg(qRound64(progress * 100)));
            showOverlay(QStringLiteral("happy"), 4,
                        QStringLiteral("You're in the zone. Keep going."), false);
            return;
        }
    }

    if (!app || isOwnAppId(*app) || m_driftNudgeCount >= kMaxDriftNudges)
        return;
    if (hasFocusApps) {
        if (focusApp && !isBrowserId(*app))
            return;
        if (focusApp && !hasDistractingTitle(m_state.activeWindowTitle))
            return;
    } else if (classificationOf(*app).distractionScore < 7) {
        return;
    }
    driftNudge(nudgeText(*app, m_state.activeAppName));
}

void TrackingService::checkWarmup() {
    if (m_warmupShown)
        return;
    const std::optional<QString> &app = m_state.activeApp;
    const bool focused = app && !isOwnAppId(*app) &&
                         classificationOf(*app).distractionScore <= kDistractingAbove &&
                         !hasDistractingBrowserTitle(*app, m_state.activeWindowTitle);
    if (!focused) {
        m_untrackedFocusSince.reset();
        return;
    }
    // Running time: a wall clock set back and forward again, or a night asleep, is no focus.
    const std::chrono::milliseconds now = m_clock->monotonic();
    if (!m_untrackedFocusSince)
        m_untrackedFocusSince = now;
    const qint64 minutes =
        std::chrono::duration_cast<std::chrono::minutes>(now - *m_untrackedFocusSince).count();
    if (minutes < kWarmupMinutes)
        return;
    m_warmupShown = true;
    logLine(QStringLiteral("Ostrel: Warm-up invitation after %1m of untracked focus").arg(minutes));
    showOverlay(QStringLiteral("happy"), 30, l10n::AppStrings::warmupInvitation(minutes), false,
                QStringLiteral("warmup"));
}

// --- overlay answers -----------------------------------------------------------------------

void TrackingService::onNudgeResponse(const QString &response) {
    if (response == QLatin1String("snooze")) {
        // The snooze lasts 300 s of running time; the wall-clock end is only what the log says.
        m_snoozedUntil = m_clock->monotonic() + std::chrono::seconds(kSnoozeSeconds);
        logLine(QStringLiteral("Ostrel: Nudge snoozed until ") +
                m_clock->nowLocal().addSecs(kSnoozeSeconds).toString(Qt::ISODateWithMs));
        m_breakTimer.reset();
        m_breakTimer = m_clock->createTimer();
        connect(m_breakTimer.get(), &platform::Timer::timeout, this, &TrackingService::onBreakOver);
        m_breakTimer->start(std::chrono::seconds(kSnoozeSeconds), false);
    } else if (response == QLatin1String("refocus")) {
        m_driftNudgeCount = 0;
        m_lastNudgeAt.reset();
        sessionCall([](TrackedSession *session) { session->onUrgeResisted(); });
        if (m_lastProductiveBundleId) {
            logLine(QStringLiteral("Ostrel: Refocus → switching to ") + *m_lastProductiveBundleId);
            activateApp(*m_lastProductiveBundleId);
        }
    } else if (response == QLatin1String("start_session")) {
        logLine(QStringLiteral("Ostrel: User chose to start session from warmup prompt"));
        // The warm-up session's intention is the empty text, not none.
        sessionCall([](TrackedSession *session) {
            session->startSession(kWarmupSessionMinutes, true, {}, QStringLiteral(""));
        });
    }
}

void TrackingService::onBreakOver() {
    if (!sessionState().isActive)
        return;
    logLine(QStringLiteral("Ostrel: Break-over nudge"));
    showOverlay(QStringLiteral("happy"), 15, QStringLiteral("Break's over. Ready to get back?"),
                true);
}

// --- host calls ----------------------------------------------------------------------------

void TrackingService::showOverlay(const QString &avatarState, int durationSeconds,
                                  const QString &message, bool showButtons,
                                  const QString &buttonMode) {
    // Without the overlay the rule that asked for it has still run: its flags stay changed.
    if (!m_overlayPlatform)
        return;
    async::startDetached(m_overlayPlatform->showOverlay(avatarState, durationSeconds, message,
                                                        showButtons, buttonMode),
                         QStringLiteral("Ostrel: Failed to show overlay"));
}

void TrackingService::activateApp(const QString &bundleId) {
    if (!m_trackingChannel)
        return;
    Value arguments = Value::object();
    arguments["bundleId"] = bundleId.toStdString();
    async::startDetached(
        sendWithoutAnswer(m_trackingChannel, QStringLiteral("activateApp"), std::move(arguments)),
        QStringLiteral("Ostrel: Failed to activate app"));
}

} // namespace pelto::tracking
