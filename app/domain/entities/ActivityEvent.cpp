#include "domain/entities/ActivityEvent.h"

#include <QHashFunctions>

namespace pelto::domain {

namespace {
QString text(const std::optional<QString> &v) {
    return v ? *v : QStringLiteral("null");
}
} // namespace

QString ActivityEvent::toString() const {
    return QStringLiteral("ActivityEvent(id: %1, timestamp: %2, type: %3, appBundleId: %4, "
                          "windowTitle: %5, url: %6, domain: %7, isPrivate: %8, category: %9, "
                          "durationSeconds: %10)")
        .arg(id, timestamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
             pelto::domain::nameOf(type), appBundleId, text(windowTitle), text(url), text(domain),
             isPrivate ? QStringLiteral("true") : QStringLiteral("false"),
             pelto::domain::nameOf(category))
        .arg(durationSeconds ? QString::number(*durationSeconds) : QStringLiteral("null"));
}

size_t qHash(const ActivityEvent &e, size_t seed) {
    return qHashMulti(
        seed, e.id, e.timestamp, int(e.type), e.appBundleId, e.windowTitle.has_value(),
        e.windowTitle.value_or(QString()), e.url.value_or(QString()), e.domain.value_or(QString()),
        e.isPrivate, int(e.category), e.durationSeconds.has_value(), e.durationSeconds.value_or(0));
}

} // namespace pelto::domain
