#pragma once

#include <QString>

namespace pelto::devbackend {

// The keyword table behind the classify-apps function: an application id and display name map to
// a category, a subcategory and a distraction score. Stateless; any thread.
class AppClassifier {
public:
    struct Result {
        QString category;
        QString subcategory;
        int distractionScore = 5;
    };

    static Result classify(const QString &bundleId, const QString &name);
};

} // namespace pelto::devbackend
