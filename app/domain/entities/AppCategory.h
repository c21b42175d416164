#pragma once

#include <QString>

#include <optional>

namespace pelto::domain {

// What kind of application an event concerns. Stored, sent and logged by member name.
enum class AppCategory { work, social, entertainment, study, unknown };

inline QString nameOf(AppCategory value) {
    switch (value) {
    case AppCategory::work:
        return QStringLiteral("work");
    case AppCategory::social:
        return QStringLiteral("social");
    case AppCategory::entertainment:
        return QStringLiteral("entertainment");
    case AppCategory::study:
        return QStringLiteral("study");
    case AppCategory::unknown:
        return QStringLiteral("unknown");
    }
    return {};
}

inline std::optional<AppCategory> appCategoryFromName(const QString &name) {
    for (AppCategory v : {AppCategory::work, AppCategory::social, AppCategory::entertainment,
                          AppCategory::study, AppCategory::unknown}) {
        if (nameOf(v) == name)
            return v;
    }
    return std::nullopt;
}

} // namespace pelto::domain
