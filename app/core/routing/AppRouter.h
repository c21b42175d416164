#pragma once

#include "core/routing/AppRoutes.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace pelto::routing {

// The App's router: the current location, always one the redirect rules allow for the facts the
// router was last built with. Every rebuild (the registry calls it on each replacement of the
// onboarding state and each change of who is signed in, whether or not the facts differ)
// starts again at the initial location, as a freshly built router does. Views navigate with
// go(). UI thread.
class AppRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The router comes from the registry.")
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(bool framed READ isFramed NOTIFY locationChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY rebuilt)
    Q_PROPERTY(bool onboarded READ onboarded NOTIFY rebuilt)
public:
    explicit AppRouter(RouteFacts facts = {}, QObject *parent = nullptr);

    QString location() const { return m_location; }
    // Whether the location is one of the four pages inside the app frame.
    bool isFramed() const { return isFramedRoute(matchedPath(m_location)); }
    RouteFacts facts() const { return m_facts; }
    bool signedIn() const { return m_facts.signedIn; }
    bool onboarded() const { return m_facts.onboarded; }

    // Builds the router anew from `facts`: it keeps them and goes to their initial location.
    void rebuild(RouteFacts facts);

    // Navigates to `location` (replacing the current one), through the redirect rules.
    Q_INVOKABLE void go(const QString &location);

signals:
    void locationChanged();
    // After every rebuild, also when the location stayed the same.
    void rebuilt();

private:
    void setLocation(const QString &location);

    RouteFacts m_facts;
    QString m_location;
};

} // namespace pelto::routing
