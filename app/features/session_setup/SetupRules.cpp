#include "features/session_setup/SetupRules.h"

#include "features/presets/SessionPreset.h"

namespace pelto::session_setup {

const QList<int> &SetupRules::durationOptions() {
    static const QList<int> options{25, 50, 90};
    return options;
}

QString SetupRules::sectionTitle(Section section) {
    switch (section) {
    case Section::Selected:
        return QStringLiteral("SELECTED");
    case Section::Running:
        return QStringLiteral("RUNNING");
    case Section::All:
        break;
    }
    return QStringLiteral("ALL APPS");
}

std::optional<int> SetupRules::parseCustomMinutes(const QString &text) {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok || value <= 0 || !presets::SessionPreset::minutesFit(value))
        return std::nullopt;
    return int(value);
}

void SetupRules::toggle(QStringList &selected, const QString &bundleId) {
    if (!selected.removeOne(bundleId))
        selected.append(bundleId);
}

void SetupRules::addAll(QStringList &selected, const QStringList &bundleIds) {
    for (const QString &id : bundleIds) {
        if (!selected.contains(id))
            selected.append(id);
    }
}

QList<SetupRules::AppRow> SetupRules::arrange(const QList<services::AppEntry> &apps,
                                              const QStringList &selected,
                                              const QSet<QString> &running, const QString &query) {
    const QString q = query.toLower();
    const QSet<QString> chosen(selected.cbegin(), selected.cend());
    QList<AppRow> groups[3];
    for (const services::AppEntry &app : apps) {
        if (!q.isEmpty() && !app.name.toLower().contains(q))
            continue;
        AppRow row;
        row.bundleId = app.bundleId;
        row.name = app.name;
        row.selected = chosen.contains(app.bundleId);
        row.running = running.contains(app.bundleId);
        row.section = row.selected  ? Section::Selected
                      : row.running ? Section::Running
                                    : Section::All;
        groups[int(row.section)].append(std::move(row));
    }
    QList<AppRow> rows = std::move(groups[0]);
    rows.append(std::move(groups[1]));
    rows.append(std::move(groups[2]));
    return rows;
}

} // namespace pelto::session_setup
