#include "core/services/AppIcons.h"

#include "core/services/AppIndexService.h"

#include <QFileInfo>

namespace pelto::services {

QUrl AppIcons::iconUrl(const QString &appSupportPath, const QString &bundleId) {
    const QString path = AppIndexService::iconPath(appSupportPath, bundleId);
    if (path.isEmpty())
        return {};
    const QFileInfo file(path);
    // A folder named like an icon is no icon.
    if (!file.isFile())
        return {};
    return QUrl::fromLocalFile(path);
}

} // namespace pelto::services
