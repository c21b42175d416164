#pragma once

#include "core/services/AppEntry.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelto::session_setup {

// The set-up dialog's rules as pure functions: the length chips, the custom entry, the ordered
// set of chosen applications and the application panel's sections. Stateless; any thread.
class SetupRules {
public:
    enum class Section { Selected, Running, All };

    // One row of the application panel.
    struct AppRow {
        QString bundleId;
        QString name;
        Section section = Section::All;
        bool selected = false;
        // Drawn with the running dot: looked up in "SELECTED", always in "RUNNING".
        bool running = false;

        bool operator==(const AppRow &other) const = default;
    };

    // Shorter sessions are refused by the main button.
    static constexpr int kMinStartMinutes = 5;

    static const QList<int> &durationOptions();
    // The section's header, upper case: "SELECTED", "RUNNING", "ALL APPS".
    static QString sectionTitle(Section section);

    // The custom entry's text as a length: a whole decimal number (surrounding blanks and a
    // sign allowed) above 0 whose seconds fit 32 bits. None for anything else, which leaves the
    // length as it was. Parsed as 64 bits, so a long row of digits is refused, not wrapped.
    static std::optional<int> parseCustomMinutes(const QString &text);
    static bool canStart(int minutes) { return minutes >= kMinStartMinutes; }

    // Removes `bundleId` when chosen, else appends it: re-choosing moves it to the end.
    static void toggle(QStringList &selected, const QString &bundleId);
    // Appends each id not chosen yet, in order.
    static void addAll(QStringList &selected, const QStringList &bundleIds);

    // The panel's rows: the applications whose lower-cased display name contains the
    // lower-cased query (all for an empty query), grouped "SELECTED", "RUNNING" (running and not
    // chosen), "ALL APPS", each group in the order of `apps`.
    static QList<AppRow> arrange(const QList<services::AppEntry> &apps, const QStringList &selected,
                                 const QSet<QString> &running, const QString &query);
};

} // namespace pelto::session_setup
