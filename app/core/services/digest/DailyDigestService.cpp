#include "core/services/digest/DailyDigestService.h"

#include "data/datasources/agent/AgentDayWindow.h"
#include "data/datasources/agent/AgentDbConnection.h"

#include "paths/Paths.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

namespace pelto::services {

namespace {

constexpr qint64 kMaxGapSeconds = 600;

const std::array<QLatin1String, 20> kWorkKeywords = {
    QLatin1String("slack"),    QLatin1String("teams"),         QLatin1String("notion"),
    QLatin1String("figma"),    QLatin1String("xcode"),         QLatin1String("vscode"),
    QLatin1String("intellij"), QLatin1String("terminal"),      QLatin1String("mail"),
    QLatin1String("linear"),   QLatin1String("github"),        QLatin1String("gitlab"),
    QLatin1String("jira"),     QLatin1String("asana"),         QLatin1String("cursor"),
    QLatin1String("warp"),     QLatin1String("iterm"),         QLatin1String("sublime"),
    QLatin1String("webstorm"), QLatin1String("android.studio")};
const std::array<QLatin1String, 13> kSocialKeywords = {
    QLatin1String("twitter"),  QLatin1String("instagram"), QLatin1String("facebook"),
    QLatin1String("telegram"), QLatin1String("whatsapp"),  QLatin1String("discord"),
    QLatin1String("tweetie"),  QLatin1String("messenger"), QLatin1String("snapchat"),
    QLatin1String("threads"),  QLatin1String("mastodon"),  QLatin1String("signal"),
    QLatin1String("reddit")};
const std::array<QLatin1String, 11> kEntertainmentKeywords = {
    QLatin1String("spotify"), QLatin1String("netflix"),    QLatin1String("youtube"),
    QLatin1String("music"),   QLatin1String("tv"),         QLatin1String("twitch"),
    QLatin1String("plex"),    QLatin1String("primevideo"), QLatin1String("disneyplus"),
    QLatin1String("hbomax"),  QLatin1String("tiktok")};

template <size_t N>
bool containsAny(const QString &text, const std::array<QLatin1String, N> &keywords) {
    return std::any_of(keywords.begin(), keywords.end(),
                       [&text](QLatin1String keyword) { return text.contains(keyword); });
}

struct RawEvent {
    QDateTime time; // local
    QString type;
    QString bundleId;
};

// The earliest hour holding the largest positive value, else 0.
int peakOf(const std::array<qint64, 24> &perHour) {
    const auto it = std::max_element(perHour.begin(), perHour.end());
    return *it > 0 ? static_cast<int>(it - perHour.begin()) : 0;
}

} // namespace

DailyDigestService::DailyDigestService()
    : DailyDigestService(QString::fromStdString(paths::agentDbPath())) {}

DailyDigestService::DailyDigestService(QString agentDbPath)
    : m_agentDbPath(std::move(agentDbPath)) {}

DailyDigestService::AppCategory DailyDigestService::categorize(const QString &bundleId) {
    const QString id = bundleId.toLower();
    if (containsAny(id, kWorkKeywords))
        return AppCategory::Work;
    if (containsAny(id, kSocialKeywords))
        return AppCategory::Social;
    if (containsAny(id, kEntertainmentKeywords))
        return AppCategory::Entertainment;
    return AppCategory::Other;
}

QString DailyDigestService::formatDate(const QDateTime &moment) {
    const QDate date = moment.toLocalTime().date();
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::optional<DailyDigest> DailyDigestService::computeForDate(const QDateTime &day) const {
    if (!QFileInfo(m_agentDbPath).isFile())
        return std::nullopt;
    const QString dateText = formatDate(day);
    // The same day window as the day analyses, so the digest and the report count the same
    // rows.
    const data::AgentDayWindow window = data::AgentDayWindow::of(day);

    data::AgentDbConnection db;
    try {
        db = data::AgentDbConnection::open(m_agentDbPath, data::AgentDbConnection::Mode::ReadOnly);
        data::AgentDbStatement select = db.prepare(
            QStringLiteral("SELECT id, timestamp, type, bundle_id, window_title FROM events "
                           "WHERE timestamp >= ?1 AND timestamp < ?2 ORDER BY id ASC"));
        select.bindText(1, window.start);
        select.bindText(2, window.end);

        std::vector<RawEvent> events;
        bool anyRow = false;
        while (select.step()) {
            anyRow = true;
            const std::optional<QString> stamp = select.columnText(1);
            const std::optional<QString> type = select.columnText(2);
            if (!stamp || !type)
                throw std::runtime_error("event row without timestamp or type");
            QDateTime time = QDateTime::fromString(*stamp, Qt::ISODateWithMs);
            if (!time.isValid())
                time = QDateTime::fromString(*stamp, Qt::ISODate);
            if (!time.isValid())
                continue;
            events.push_back({time.toLocalTime(), *type,
                              select.columnText(3).value_or(QStringLiteral("unknown"))});
        }
        if (!anyRow || events.empty()) {
            db.close();
            return std::nullopt;
        }

        std::vector<std::pair<QString, qint64>> perBundle; // first-seen order
        std::unordered_map<QString, size_t> bundleIndex;
        std::array<qint64, 24> workPerHour{};
        std::array<qint64, 24> distractionPerHour{};
        qint64 idleSeconds = 0;
        qint64 streak = 0;
        qint64 longestStreak = 0;
        qint64 switches = 0;
        for (size_t i = 0; i < events.size(); ++i) {
            const RawEvent &event = events[i];
            qint64 gap = 0;
            if (i + 1 < events.size()) {
                gap = event.time.msecsTo(events[i + 1].time) / 1000;
                gap = std::clamp<qint64>(gap, 0, kMaxGapSeconds);
            }
            if (event.type == QLatin1String("idle")) {
                idleSeconds += gap;
                streak = 0;
            } else {
                auto [it, added] = bundleIndex.try_emplace(event.bundleId, perBundle.size());
                if (added)
                    perBundle.emplace_back(event.bundleId, 0);
                perBundle[it->second].second += gap;
                const int hour = event.time.time().hour();
                switch (categorize(event.bundleId)) {
                case AppCategory::Work:
                    workPerHour[hour] += gap;
                    streak += gap;
                    longestStreak = std::max(longestStreak, streak);
                    break;
                case AppCategory::Social:
                case AppCategory::Entertainment:
                    distractionPerHour[hour] += gap;
                    streak = 0;
                    break;
                case AppCategory::Other:
                    break;
                }
            }
            if (event.type == QLatin1String("appSwitch"))
                ++switches;
        }

        qint64 focus = 0;
        qint64 social = 0;
        qint64 entertainment = 0;
        qint64 total = 0;
        for (const auto &[bundle, seconds] : perBundle) {
            total += seconds;
            switch (categorize(bundle)) {
            case AppCategory::Work:
                focus += seconds;
                break;
            case AppCategory::Social:
                social += seconds;
                break;
            case AppCategory::Entertainment:
                entertainment += seconds;
                break;
            case AppCategory::Other:
                break;
            }
        }

        std::stable_sort(perBundle.begin(), perBundle.end(),
                         [](const auto &a, const auto &b) { return a.second > b.second; });
        DailyDigest digest;
        digest.date = dateText;
        for (const auto &[bundle, seconds] : perBundle) {
            if (digest.topApps.size() < 5)
                digest.topApps.append(bundle);
            const AppCategory category = categorize(bundle);
            if (digest.topDistractors.size() < 3 &&
                (category == AppCategory::Social || category == AppCategory::Entertainment))
                digest.topDistractors.append(bundle);
        }
        digest.totalScreenMin = total / 60;
        digest.focusMin = focus / 60;
        digest.socialMin = social / 60;
        digest.entertainmentMin = entertainment / 60;
        digest.idleMin = idleSeconds / 60;
        digest.appSwitches = switches;
        digest.peakHour = peakOf(workPerHour);
        digest.dangerHour = peakOf(distractionPerHour);
        digest.longestStreakMin = longestStreak / 60;
        db.close();
        return digest;
    } catch (const std::exception &e) {
        qInfo().noquote() << QStringLiteral("DailyDigest: Failed to compute for %1: %2")
                                 .arg(dateText, QString::fromUtf8(e.what()));
        db.close();
        return std::nullopt;
    }
}

} // namespace pelto::services
