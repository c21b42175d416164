#pragma once

#include <QDateTime>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace pelto::testing {

// Session maps as the report's session list gives them, written compactly for tables:
// "DAY HH:MM ELAPSED STATUS SWITCHES [DURATION [INTENTION]]", where DAY counts days from `base`
// (0 the base date, -1 the day before) and STATUS "-" leaves the status out. The start is local
// time, stored as UTC text with milliseconds and "Z" as the provider writes it.
inline nlohmann::ordered_json sessionMaps(const QStringList &specs, QDate base) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    int n = 0;
    for (const QString &spec : specs) {
        const QStringList f = spec.split(QLatin1Char(' '));
        const QDateTime start(base.addDays(f.at(0).toInt()),
                              QTime::fromString(f.at(1), QStringLiteral("HH:mm")));
        nlohmann::ordered_json map = nlohmann::ordered_json::object();
        map["id"] = QStringLiteral("s%1").arg(++n).toStdString();
        map["started_at"] = start.toUTC().toString(Qt::ISODateWithMs).toStdString();
        map["duration_seconds"] = f.size() > 5 ? f.at(5).toInt() : 1500;
        map["elapsed_seconds"] = f.at(2).toInt();
        if (f.at(3) != QLatin1String("-"))
            map["status"] = f.at(3).toStdString();
        map["switch_count"] = f.at(4).toInt();
        map["phone_unlocks"] = 0;
        map["intention"] = f.size() > 6 ? nlohmann::ordered_json(f.mid(6).join(' ').toStdString())
                                        : nlohmann::ordered_json(nullptr);
        list.push_back(map);
    }
    return list;
}

} // namespace pelto::testing
