#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace pelto::routing {

namespace paths {
inline constexpr auto kAuth = "/auth";
inline constexpr auto kOnboarding = "/onboarding";
inline constexpr auto kHome = "/home";
inline constexpr auto kDashboard = "/dashboard";
inline constexpr auto kReport = "/report";
inline constexpr auto kSettings = "/settings";
} // namespace paths

// The two facts the router is built from: whether a user is signed in, and whether onboarding is
// finished on this installation.
struct RouteFacts {
    bool signedIn = false;
    bool onboarded = false;

    bool operator==(const RouteFacts &other) const = default;
};

// Every route, top-level ones first, then the framed group in its order.
QStringList allRoutes();
// The four pages shown inside the app frame.
QStringList framedRoutes();
bool isKnownRoute(const QString &path);
bool isFramedRoute(const QString &path);

// The path of a location: what comes before a query or fragment.
QString matchedPath(const QString &location);

// Where a freshly built router starts.
QString initialLocation(const RouteFacts &facts);

// The redirect for a navigation to `location`, or none when it may proceed. A location that
// names no route counts as a redirect to "/home" for a signed-in, onboarded user (the other two
// cases are already caught by the rules, which send everything elsewhere to one place).
std::optional<QString> redirect(const RouteFacts &facts, const QString &location);

// Where a navigation to `location` ends: the location itself or its one redirect.
QString resolve(const RouteFacts &facts, const QString &location);

} // namespace pelto::routing
