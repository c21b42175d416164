#pragma once

#include <QString>
#include <QUrl>

namespace pelto::services {

// Where the set-up dialog and the preset cards find an application's icon: the PNG the app
// index wrote into `<appSupportPath>/app_icons/`. Stateless; UI thread (it looks at the disk).
class AppIcons {
public:
    // The icon's file URL when the folder is known and the file exists now; else an empty URL,
    // for which the views draw the generic tile. An id that would lead the path out of the
    // folder ("/", "..", a leading ".") never gets one.
    static QUrl iconUrl(const QString &appSupportPath, const QString &bundleId);
};

} // namespace pelto::services
