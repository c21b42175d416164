#include "core/services/backend/BackendConfig.h"
#include "core/services/backend/BackendError.h"
#include "core/services/backend/RestQuery.h"

#include <QTest>
#include <QUrlQuery>

using namespace pelto::backend;

// The build's backend settings and the pieces of request addresses built from them.
class BackendConfigTest : public QObject {
    Q_OBJECT

private slots:
    void buildDefaultsPointAtTheLocalBackend() {
        const BackendConfig config = BackendConfig::fromBuild();
        config.validate();
        QVERIFY(config.publishableKey.startsWith(QLatin1String("sb_publishable_")));
        QCOMPARE(config.publishableKey.size(), 46);
    }

    void plainHttpOnlyForLoopback_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::addRow("https") << "https://project.example.test" << true;
        QTest::addRow("loopback v4") << "http://127.0.0.1:54321" << true;
        QTest::addRow("loopback v6") << "http://[::1]:54321" << true;
        QTest::addRow("localhost") << "http://localhost:54321" << true;
        QTest::addRow("lan host") << "http://192.168.1.20:54321" << false;
        QTest::addRow("remote host") << "http://project.example.test" << false;
        QTest::addRow("loopback-looking name") << "http://127.0.0.1.example.test" << false;
        QTest::addRow("websocket") << "ws://127.0.0.1:54321" << false;
        QTest::addRow("no host") << "https://" << false;
    }

    void plainHttpOnlyForLoopback() {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        BackendConfig config{QUrl(url), QStringLiteral("key")};
        bool threw = false;
        try {
            config.validate();
        } catch (const BackendError &error) {
            threw = true;
            QCOMPARE(error.kind(), BackendError::Kind::Config);
        }
        QCOMPARE(!threw, accepted);
    }

    void endpoints() {
        const BackendConfig secure{QUrl("https://project.example.test/"), QStringLiteral("k")};
        QCOMPARE(secure.restUrl("profiles").toString(),
                 QStringLiteral("https://project.example.test/rest/v1/profiles"));
        QCOMPARE(secure.functionsUrl("classify-apps").toString(),
                 QStringLiteral("https://project.example.test/functions/v1/classify-apps"));
        const QUrl realtime = secure.realtimeUrl();
        QCOMPARE(realtime.scheme(), QStringLiteral("wss"));
        QCOMPARE(realtime.path(), QStringLiteral("/realtime/v1/websocket"));
        QCOMPARE(QUrlQuery(realtime).queryItemValue("vsn"), QStringLiteral("1.0.0"));
        const BackendConfig local{QUrl("http://127.0.0.1:54321"), QStringLiteral("k")};
        QCOMPARE(local.realtimeUrl().scheme(), QStringLiteral("ws"));
    }

    void queryValuesAreEncoded() {
        // '&', '=' and '+' inside a value must not split or change the filter.
        const QString query = RestQuery("profiles")
                                  .select("*")
                                  .eq("display_name", "a&b=c+d e")
                                  .order("last_seen_at", false, false)
                                  .limit(500)
                                  .toQueryString();
        QCOMPARE(query, QStringLiteral("select=*&display_name=eq.a%26b%3Dc%2Bd%20e&"
                                       "order=last_seen_at.desc.nullslast&limit=500"));
    }
};

QTEST_GUILESS_MAIN(BackendConfigTest)
#include "BackendConfigTest.moc"
