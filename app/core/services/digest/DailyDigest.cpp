#include "core/services/digest/DailyDigest.h"

namespace pelto::services {

namespace {

nlohmann::ordered_json textList(const QStringList &list) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const QString &item : list)
        out.push_back(item.toStdString());
    return out;
}

} // namespace

nlohmann::ordered_json DailyDigest::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["date"] = date.toStdString();
    json["total_screen_min"] = totalScreenMin;
    json["focus_min"] = focusMin;
    json["social_min"] = socialMin;
    json["entertainment_min"] = entertainmentMin;
    json["idle_min"] = idleMin;
    json["app_switches"] = appSwitches;
    json["avg_focus_score"] = avgFocusScore;
    json["peak_hour"] = peakHour;
    json["danger_hour"] = dangerHour;
    json["longest_streak_min"] = longestStreakMin;
    json["top_apps"] = textList(topApps);
    json["top_distractors"] = textList(topDistractors);
    json["sessions_completed"] = sessionsCompleted;
    json["sessions_cancelled"] = sessionsCancelled;
    return json;
}

nlohmann::ordered_json DailyDigest::uploadPayload(const QString &userId) const {
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["user_id"] = userId.toStdString();
    const nlohmann::ordered_json fields = toJson();
    for (const auto &[key, value] : fields.items()) {
        if (key == "top_apps" || key == "top_distractors")
            payload[key] = value.dump();
        else
            payload[key] = value;
    }
    return payload;
}

} // namespace pelto::services
