#pragma once

#include "core/database/ActivityEventRow.h"
#include "core/database/FocusScoreRow.h"
#include "core/database/Session.h"
#include "domain/entities/SettingsState.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <string>
#include <vector>

namespace pelto::settings {

// The JSON export of the user's local data: its document and the texts inside. Pure functions;
// any thread.
class SettingsExport {
public:
    // How far back the export reaches: 365 days of 86,400 s.
    static constexpr qint64 kPeriodSeconds = 31'536'000;

    // The local date-time without an offset: 2026-03-07T09:05:00.000.
    static QString localIso(const QDateTime &dateTime);
    // UTF-8 for the document; text that is not valid Unicode (a lone surrogate) becomes U+FFFD
    // instead of failing the export.
    static std::string utf8(const QString &text);

    // The whole document, indented by two blanks, members in their fixed order, without a
    // line break at the end.
    static QByteArray document(const QDateTime &now,
                               const std::vector<db::ActivityEventRow> &events,
                               const std::vector<db::Session> &sessions,
                               const std::vector<db::FocusScoreRow> &scores,
                               const domain::SettingsState &settings);
};

} // namespace pelto::settings
