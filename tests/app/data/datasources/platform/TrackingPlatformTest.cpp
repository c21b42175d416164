#include "data/datasources/platform/TrackingPlatform.h"
#include "FakeHost.h"
#include "LogCapture.h"

#include <QCoro/QCoroTask>
#include <QTest>

using pelto::Value;
using pelto::data::TrackingPlatform;
using pelto::testing::FakeHost;
using pelto::testing::LogCapture;

namespace {

const QString kTracking = QString::fromLatin1(pelto::channels::kTracking);

enum class Answer { Value, Error, NoHandler };

// Every read's result in one comparable form.
Value readThrough(TrackingPlatform &platform, const QString &method) {
    if (method == QLatin1String("getAppSupportPath"))
        return QCoro::waitFor(platform.getAppSupportPath()).toStdString();
    if (method == QLatin1String("getRunningAppBundleIds")) {
        Value out = Value::array();
        for (const QString &id : QCoro::waitFor(platform.getRunningAppBundleIds()))
            out.push_back(id.toStdString());
        return out;
    }
    if (method == QLatin1String("indexAllApps")) {
        Value out = Value::array();
        for (const QStringList &pair : QCoro::waitFor(platform.indexAllApps())) {
            Value p = Value::array();
            for (const QString &part : pair)
                p.push_back(part.toStdString());
            out.push_back(p);
        }
        return out;
    }
    if (method == QLatin1String("hasPermissions"))
        return QCoro::waitFor(platform.hasPermissions());
    if (method == QLatin1String("getActiveAppName")) {
        const std::optional<QString> name = QCoro::waitFor(platform.getActiveAppName());
        return name ? Value(name->toStdString()) : Value(nullptr);
    }
    qFatal("unknown method");
}

} // namespace

Q_DECLARE_METATYPE(Answer)

class TrackingPlatformTest : public QObject {
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void withoutTrackingChannelEveryReadIsItsDefault();
};

void TrackingPlatformTest::reads_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("answerJson");
    QTest::addColumn<QString>("expectedJson");
    QTest::addColumn<QString>("expectedLog");

    const QString noHandler =
        QStringLiteral("no handler for method %1 on channel com.ostrel/tracking");
    auto errorRow = [](const char *name, const QString &method, const QString &expected,
                       const QString &log) {
        QTest::addRow("%s", name) << method << Answer::Error << QString() << expected << log;
    };
    auto noHandlerRow = [](const char *name, const QString &method, const QString &expected,
                           const QString &log) {
        QTest::addRow("%s", name) << method << Answer::NoHandler << QString() << expected << log;
    };

    const QString path = QStringLiteral("getAppSupportPath");
    QTest::addRow("path: text") << path << Answer::Value << "\"/home/u/.local/share/pelto\""
                                << "\"/home/u/.local/share/pelto\"" << QString();
    QTest::addRow("path: null") << path << Answer::Value << "null"
                                << "\"\"" << QString();
    QTest::addRow("path: wrong type")
        << path << Answer::Value << "42"
        << "\"\""
        << "Ostrel: getAppSupportPath error: expected a text, got a number";
    errorRow("path: error", path, "\"\"", "Ostrel: getAppSupportPath error: EIO: disk gone");
    noHandlerRow("path: no handler", path, "\"\"",
                 "Ostrel: getAppSupportPath error: " + noHandler.arg(path));

    const QString running = QStringLiteral("getRunningAppBundleIds");
    QTest::addRow("running: list, repeats kept")
        << running << Answer::Value << R"(["firefox","code","firefox"])"
        << R"(["firefox","code","firefox"])" << QString();
    QTest::addRow("running: null") << running << Answer::Value << "null"
                                   << "[]" << QString();
    QTest::addRow("running: wrong type")
        << running << Answer::Value << "\"firefox\""
        << "[]"
        << "Ostrel: getRunningAppBundleIds error: expected a list, got a text";
    QTest::addRow("running: element not a text")
        << running << Answer::Value << R"(["firefox",3])"
        << "[]"
        << "Ostrel: getRunningAppBundleIds error: expected a text, got a number";
    errorRow("running: error", running, "[]",
             "Ostrel: getRunningAppBundleIds error: EIO: disk gone");
    noHandlerRow("running: no handler", running, "[]",
                 "Ostrel: getRunningAppBundleIds error: " + noHandler.arg(running));

    const QString index = QStringLiteral("indexAllApps");
    QTest::addRow("index: pairs in the host's order")
        << index << Answer::Value
        << R"([["org.gnome.Epiphany","Web"],["org.gnome.Evolution","Mail"]])"
        << R"([["org.gnome.Epiphany","Web"],["org.gnome.Evolution","Mail"]])" << QString();
    QTest::addRow("index: short pair passed on") << index << Answer::Value << R"([["code"]])"
                                                 << R"([["code"]])" << QString();
    QTest::addRow("index: null") << index << Answer::Value << "null"
                                 << "[]" << QString();
    QTest::addRow("index: a map") << index << Answer::Value << R"({"code":"Code"})"
                                  << "[]"
                                  << "Ostrel: indexAllApps error: expected a list, got a map";
    QTest::addRow("index: element not a list")
        << index << Answer::Value << R"([["code","Code"],"firefox"])"
        << "[]"
        << "Ostrel: indexAllApps error: expected a list, got a text";
    QTest::addRow("index: name not a text")
        << index << Answer::Value << R"([["code",false]])"
        << "[]"
        << "Ostrel: indexAllApps error: expected a text, got a bool";
    errorRow("index: error", index, "[]", "Ostrel: indexAllApps error: EIO: disk gone");
    noHandlerRow("index: no handler", index, "[]",
                 "Ostrel: indexAllApps error: " + noHandler.arg(index));

    const QString permissions = QStringLiteral("hasPermissions");
    QTest::addRow("permissions: true") << permissions << Answer::Value << "true"
                                       << "true" << QString();
    QTest::addRow("permissions: false") << permissions << Answer::Value << "false"
                                        << "false" << QString();
    QTest::addRow("permissions: null") << permissions << Answer::Value << "null"
                                       << "false" << QString();
    QTest::addRow("permissions: wrong type") << permissions << Answer::Value << "\"yes\""
                                             << "false" << QString();
    errorRow("permissions: error", permissions, "false", QString());
    noHandlerRow("permissions: no handler", permissions, "false", QString());

    const QString active = QStringLiteral("getActiveAppName");
    QTest::addRow("active: text") << active << Answer::Value << "\"Terminal\""
                                  << "\"Terminal\"" << QString();
    QTest::addRow("active: null") << active << Answer::Value << "null"
                                  << "null" << QString();
    QTest::addRow("active: wrong type") << active << Answer::Value << "[\"Terminal\"]"
                                        << "null" << QString();
    errorRow("active: error", active, "null", QString());
    noHandlerRow("active: no handler", active, "null", QString());
}

void TrackingPlatformTest::reads() {
    QFETCH(QString, method);
    QFETCH(Answer, answer);
    QFETCH(QString, answerJson);
    QFETCH(QString, expectedJson);
    QFETCH(QString, expectedLog);

    FakeHost host;
    if (answer == Answer::Value)
        host.answer(kTracking, method, Value::parse(answerJson.toStdString()));
    else if (answer == Answer::Error)
        host.fail(kTracking, method, QStringLiteral("EIO"), QStringLiteral("disk gone"));
    TrackingPlatform platform(&host);

    LogCapture log;
    const Value result = readThrough(platform, method);

    QCOMPARE(QString::fromStdString(result.dump()),
             QString::fromStdString(Value::parse(expectedJson.toStdString()).dump()));
    QCOMPARE(log.lines(), expectedLog.isEmpty() ? QStringList() : QStringList{expectedLog});
    const auto calls = host.calls(kTracking, method);
    QCOMPARE(calls.size(), 1);
    QVERIFY(calls.first().arguments.is_null());
}

void TrackingPlatformTest::withoutTrackingChannelEveryReadIsItsDefault() {
    TrackingPlatform platform(nullptr);
    LogCapture log;
    QCOMPARE(QCoro::waitFor(platform.getAppSupportPath()), QString());
    QVERIFY(QCoro::waitFor(platform.getRunningAppBundleIds()).isEmpty());
    QVERIFY(QCoro::waitFor(platform.indexAllApps()).isEmpty());
    QCOMPARE(QCoro::waitFor(platform.hasPermissions()), false);
    QCOMPARE(QCoro::waitFor(platform.getActiveAppName()), std::nullopt);
    QCOMPARE(log.lines().size(), 3);
}

QTEST_GUILESS_MAIN(TrackingPlatformTest)
#include "TrackingPlatformTest.moc"
