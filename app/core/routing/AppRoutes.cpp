#include "core/routing/AppRoutes.h"

namespace pelto::routing {

namespace {

QString str(const char *text) {
    return QString::fromLatin1(text);
}

} // namespace

QStringList allRoutes() {
    return {str(paths::kAuth),      str(paths::kOnboarding), str(paths::kHome),
            str(paths::kDashboard), str(paths::kReport),     str(paths::kSettings)};
}

QStringList framedRoutes() {
    return {str(paths::kHome), str(paths::kDashboard), str(paths::kReport), str(paths::kSettings)};
}

bool isKnownRoute(const QString &path) {
    return allRoutes().contains(path);
}

bool isFramedRoute(const QString &path) {
    return framedRoutes().contains(path);
}

QString matchedPath(const QString &location) {
    qsizetype end = location.size();
    for (const QChar stop : {QChar(u'?'), QChar(u'#')}) {
        const qsizetype at = location.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    return location.left(end);
}

QString initialLocation(const RouteFacts &facts) {
    if (!facts.signedIn)
        return str(paths::kAuth);
    return str(facts.onboarded ? paths::kHome : paths::kOnboarding);
}

std::optional<QString> redirect(const RouteFacts &facts, const QString &location) {
    const QString path = matchedPath(location);
    const bool onAuth = path == QLatin1String(paths::kAuth);
    const bool onOnboarding = path == QLatin1String(paths::kOnboarding);
    if (!facts.signedIn && !onAuth)
        return str(paths::kAuth);
    if (facts.signedIn && onAuth)
        return str(facts.onboarded ? paths::kHome : paths::kOnboarding);
    if (facts.signedIn && !facts.onboarded && !onOnboarding)
        return str(paths::kOnboarding);
    if (facts.signedIn && facts.onboarded && onOnboarding)
        return str(paths::kHome);
    // Signed in and onboarded is the only state in which the rules let an arbitrary path
    // through; one that no route matches would otherwise show an empty frame.
    if (!isKnownRoute(path))
        return str(paths::kHome);
    return std::nullopt;
}

QString resolve(const RouteFacts &facts, const QString &location) {
    return redirect(facts, location).value_or(location);
}

} // namespace pelto::routing
