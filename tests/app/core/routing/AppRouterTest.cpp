#include "core/routing/AppRouter.h"
#include "core/routing/AppRoutes.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QSignalSpy>
#include <QTest>

using pelto::routing::AppRouter;
using pelto::routing::RouteFacts;

// Declared before the first table names it: an optimised build instantiates the meta-type of a
// column where the table is built.
Q_DECLARE_METATYPE(RouteFacts)

namespace {

const RouteFacts kSignedOut{false, false};
const RouteFacts kSignedOutOnboarded{false, true};
const RouteFacts kNotOnboarded{true, false};
const RouteFacts kOnboarded{true, true};

} // namespace

class AppRouterTest : public QObject {
    Q_OBJECT

private slots:
    void initialLocation_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("onboarded");
        QTest::addColumn<QString>("expected");
        QTest::addRow("signed out") << false << false << "/auth";
        // Onboarding finished on this machine does not let a signed-out user past sign-in.
        QTest::addRow("signed out, onboarded") << false << true << "/auth";
        QTest::addRow("signed in, not onboarded") << true << false << "/onboarding";
        QTest::addRow("signed in, onboarded") << true << true << "/home";
    }
    void initialLocation() {
        QFETCH(bool, signedIn);
        QFETCH(bool, onboarded);
        QFETCH(QString, expected);
        const RouteFacts facts{signedIn, onboarded};
        QCOMPARE(pelto::routing::initialLocation(facts), expected);
        QCOMPARE(AppRouter(facts).location(), expected);
    }

    // Where a navigation ends, for every state and every route, plus locations no route matches
    // and locations with a query.
    void navigation_data() {
        QTest::addColumn<RouteFacts>("facts");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("expected");

        for (const char *path : {"/auth", "/onboarding", "/home", "/dashboard", "/report",
                                 "/settings", "/nowhere", "", "/home/extra"}) {
            QTest::addRow("signed out: %s", path) << kSignedOut << path << "/auth";
            QTest::addRow("signed out, onboarded: %s", path)
                << kSignedOutOnboarded << path << "/auth";
            QTest::addRow("not onboarded: %s", path) << kNotOnboarded << path << "/onboarding";
        }
        QTest::addRow("onboarded: /auth") << kOnboarded << "/auth"
                                          << "/home";
        QTest::addRow("onboarded: /onboarding") << kOnboarded << "/onboarding"
                                                << "/home";
        for (const char *path : {"/home", "/dashboard", "/report", "/settings"})
            QTest::addRow("onboarded: %s", path) << kOnboarded << path << path;
        QTest::addRow("onboarded: unknown path") << kOnboarded << "/nowhere"
                                                 << "/home";
        QTest::addRow("onboarded: empty") << kOnboarded << ""
                                          << "/home";
        QTest::addRow("onboarded: below a route") << kOnboarded << "/home/extra"
                                                  << "/home";
        QTest::addRow("onboarded: wrong case") << kOnboarded << "/Settings"
                                               << "/home";
        // The rules look at the path only; a query is kept when nothing redirects.
        QTest::addRow("onboarded: query kept") << kOnboarded << "/report?day=2025-03-04"
                                               << "/report?day=2025-03-04";
        QTest::addRow("onboarded: /auth with query") << kOnboarded << "/auth?next=x"
                                                     << "/home";
        QTest::addRow("signed out: /auth with query") << kSignedOut << "/auth?mode=reset"
                                                      << "/auth?mode=reset";
        QTest::addRow("not onboarded: /onboarding with fragment")
            << kNotOnboarded << "/onboarding#step"
            << "/onboarding#step";
    }
    void navigation() {
        QFETCH(RouteFacts, facts);
        QFETCH(QString, target);
        QFETCH(QString, expected);
        QCOMPARE(pelto::routing::resolve(facts, target), expected);

        AppRouter router(facts);
        router.go(target);
        QCOMPARE(router.location(), expected);
        // A redirect's target never redirects again.
        QVERIFY(!pelto::routing::redirect(facts, expected).has_value());
    }

    // The frame's navigation callback, as the views will call it.
    void reachableFromQml() {
        AppRouter router(kOnboarded);
        QQmlEngine engine;
        engine.rootContext()->setContextProperty(QStringLiteral("router"), &router);
        QQmlExpression go(
            engine.rootContext(), nullptr,
            QStringLiteral("router.go('/report'); router.location + ' ' + router.framed"));
        QCOMPARE(go.evaluate().toString(), QStringLiteral("/report true"));
        QVERIFY(!go.hasError());
    }

    void framedPagesOnlyInsideTheFrame() {
        AppRouter router(kOnboarded);
        QVERIFY(router.isFramed());
        router.go(QStringLiteral("/settings"));
        QVERIFY(router.isFramed());

        AppRouter signedOut(kSignedOut);
        QVERIFY(!signedOut.isFramed());
        AppRouter onboarding(kNotOnboarded);
        QVERIFY(!onboarding.isFramed());
    }

    // Any rebuild starts over at the initial location, even when the facts are the same ones:
    // each replacement of the onboarding state builds a new router.
    void rebuildStartsOverAtTheInitialLocation() {
        AppRouter router(kSignedOut);
        QSignalSpy moved(&router, &AppRouter::locationChanged);
        QSignalSpy rebuilt(&router, &AppRouter::rebuilt);

        router.rebuild(kNotOnboarded);
        QCOMPARE(router.location(), QStringLiteral("/onboarding"));
        router.rebuild(kOnboarded);
        QCOMPARE(router.location(), QStringLiteral("/home"));
        router.go(QStringLiteral("/settings"));
        QCOMPARE(router.location(), QStringLiteral("/settings"));

        router.rebuild(kOnboarded);
        QCOMPARE(router.location(), QStringLiteral("/home"));
        QCOMPARE(rebuilt.size(), 3);
        QCOMPARE(moved.size(), 4);

        // Signing out from anywhere ends on the sign-in page.
        router.go(QStringLiteral("/report"));
        router.rebuild(kSignedOut);
        QCOMPARE(router.location(), QStringLiteral("/auth"));
        QVERIFY(!router.signedIn());
    }

    // The completion callback of onboarding goes to "/home" after the state already says
    // finished; with stale facts it would be sent back.
    void completingOnboardingLandsOnHome() {
        AppRouter router(kNotOnboarded);
        router.go(QStringLiteral("/home"));
        QCOMPARE(router.location(), QStringLiteral("/onboarding"));
        router.rebuild(kOnboarded);
        router.go(QStringLiteral("/home"));
        QCOMPARE(router.location(), QStringLiteral("/home"));
    }
};

QTEST_GUILESS_MAIN(AppRouterTest)
#include "AppRouterTest.moc"
