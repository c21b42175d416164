#include "SettingsExport.h"

#include <nlohmann/json.hpp>

namespace pelto::settings {

namespace {

using ojson = nlohmann::ordered_json;

ojson text(const QString &value) {
    return SettingsExport::utf8(value);
}

template <typename T> ojson optional(const std::optional<T> &value) {
    if (!value)
        return nullptr;
    if constexpr (std::is_same_v<T, QString>)
        return text(*value);
    else
        return *value;
}

} // namespace

QString SettingsExport::localIso(const QDateTime &dateTime) {
    return dateTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

std::string SettingsExport::utf8(const QString &text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t code = text.at(i).unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < size &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            code = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        } else if (QChar::isSurrogate(code)) {
            code = QChar::ReplacementCharacter;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

QByteArray SettingsExport::document(const QDateTime &now,
                                    const std::vector<db::ActivityEventRow> &events,
                                    const std::vector<db::Session> &sessions,
                                    const std::vector<db::FocusScoreRow> &scores,
                                    const domain::SettingsState &settings) {
    ojson doc = ojson::object();
    doc["exported_at"] = text(localIso(now));

    ojson eventList = ojson::array();
    for (const db::ActivityEventRow &e : events) {
        ojson row = ojson::object();
        row["id"] = text(e.id);
        row["timestamp"] = text(localIso(e.timestamp));
        row["type"] = text(e.type);
        row["app_bundle_id"] = text(e.appBundleId);
        row["window_title"] = optional(e.windowTitle);
        row["url"] = optional(e.url);
        row["domain"] = optional(e.domain);
        row["is_private"] = e.isPrivate;
        row["category"] = text(e.category);
        row["duration_seconds"] = optional(e.durationSeconds);
        eventList.push_back(std::move(row));
    }
    doc["activity_events"] = std::move(eventList);

    ojson sessionList = ojson::array();
    for (const db::Session &s : sessions) {
        ojson row = ojson::object();
        row["id"] = text(s.id);
        row["app_bundle_id"] = text(s.appBundleId);
        row["start_time"] = text(localIso(s.startTime));
        row["end_time"] = text(localIso(s.endTime));
        row["duration_seconds"] = s.durationSeconds;
        row["type"] = text(s.type);
        row["window_title"] = optional(s.windowTitle);
        sessionList.push_back(std::move(row));
    }
    doc["sessions"] = std::move(sessionList);

    ojson scoreList = ojson::array();
    for (const db::FocusScoreRow &f : scores) {
        ojson row = ojson::object();
        row["timestamp"] = text(localIso(f.timestamp));
        row["score"] = f.score;
        row["state"] = text(f.state);
        row["switch_count"] = f.switchCount;
        row["social_seconds"] = f.socialSeconds;
        row["micro_session_count"] = f.microSessionCount;
        scoreList.push_back(std::move(row));
    }
    doc["focus_scores"] = std::move(scoreList);

    ojson prefs = ojson::object();
    prefs["launch_at_login"] = settings.launchAtLogin;
    prefs["show_menu_bar"] = settings.showMenuBar;
    prefs["nudge_sensitivity"] = settings.nudgeSensitivity;
    prefs["nudge_cooldown_seconds"] = settings.nudgeCooldownSeconds;
    prefs["notify_session_complete"] = settings.notifySessionComplete;
    prefs["notify_daily_summary"] = settings.notifyDailySummary;
    prefs["notify_streak_reminders"] = settings.notifyStreakReminders;
    prefs["theme_mode"] = settings.themeMode;
    doc["settings"] = std::move(prefs);

    // Every string is valid UTF-8 by now; "replace" only guards against a future field that
    // bypasses utf8().
    const std::string dumped = doc.dump(2, ' ', false, ojson::error_handler_t::replace);
    return QByteArray::fromStdString(dumped);
}

} // namespace pelto::settings
