#include "core/routing/AppRouter.h"

namespace pelto::routing {

AppRouter::AppRouter(RouteFacts facts, QObject *parent)
    : QObject(parent)
    , m_facts(facts)
    , m_location(resolve(facts, initialLocation(facts))) {}

void AppRouter::rebuild(RouteFacts facts) {
    m_facts = facts;
    setLocation(resolve(m_facts, initialLocation(m_facts)));
    emit rebuilt();
}

void AppRouter::go(const QString &location) {
    setLocation(resolve(m_facts, location));
}

void AppRouter::setLocation(const QString &location) {
    if (location == m_location)
        return;
    m_location = location;
    emit locationChanged();
}

} // namespace pelto::routing
