#pragma once

#include <QString>

namespace pelto::domain {

// How the backend classified one application: its category, subcategory and a distraction score.
struct AppCategoryInfo {
    QString category;
    QString subcategory;
    qint64 distractionScore = 5;

    bool operator==(const AppCategoryInfo &other) const = default;
};

} // namespace pelto::domain
