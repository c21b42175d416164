#pragma once

#include <QQuickItem>
#include <QString>

namespace pelto::host {

// The first item named `name` at or below `from`, searched through the visual tree: the items of
// a Repeater, or inside another component's content, are not always QObject children of the
// root. Null when there is none.
inline QQuickItem *findItem(QQuickItem *from, const QString &name) {
    if (!from || from->objectName() == name)
        return from;
    const auto children = from->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace pelto::host
