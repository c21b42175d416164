#include "data/datasources/platform/SettingsPlatform.h"
#include "FakeHost.h"
#include "LogCapture.h"

#include <QCoro/QCoroTask>
#include <QTest>

using pelto::Value;
using pelto::data::SettingsPlatform;
using pelto::testing::FakeHost;
using pelto::testing::LogCapture;

namespace {

const QString kSettings = QString::fromLatin1(pelto::channels::kSettings);

enum class Answer { Value, Error, NoHandler };

void script(FakeHost &host, const QString &method, Answer answer, const QString &json) {
    if (answer == Answer::Value)
        host.answer(kSettings, method, Value::parse(json.toStdString()));
    else if (answer == Answer::Error)
        host.fail(kSettings, method, QStringLiteral("E_DENIED"), QStringLiteral("not allowed"));
}

} // namespace

Q_DECLARE_METATYPE(Answer)

class SettingsPlatformTest : public QObject {
    Q_OBJECT
private slots:
    void showSavePanel_data();
    void showSavePanel();
    void setLaunchAtLogin_data();
    void setLaunchAtLogin();
};

void SettingsPlatformTest::showSavePanel_data() {
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("answerJson");
    QTest::addColumn<QString>("expected"); // "<none>" for no path
    QTest::addColumn<QString>("expectedLog");
    QTest::addRow("chosen path") << Answer::Value << "\"/home/u/pelto_export_2025-03-01.json\""
                                 << "/home/u/pelto_export_2025-03-01.json" << QString();
    QTest::addRow("cancelled") << Answer::Value << "null"
                               << "<none>" << QString();
    QTest::addRow("wrong type") << Answer::Value << "true"
                                << "<none>"
                                << "Ostrel: showSavePanel error: expected a text, got a bool";
    QTest::addRow("error") << Answer::Error << QString() << "<none>"
                           << "Ostrel: showSavePanel error: E_DENIED: not allowed";
    QTest::addRow("no handler")
        << Answer::NoHandler << QString() << "<none>"
        << "Ostrel: showSavePanel error: no handler for method showSavePanel on channel "
           "com.ostrel/settings";
}

void SettingsPlatformTest::showSavePanel() {
    QFETCH(Answer, answer);
    QFETCH(QString, answerJson);
    QFETCH(QString, expected);
    QFETCH(QString, expectedLog);
    FakeHost host;
    script(host, QStringLiteral("showSavePanel"), answer, answerJson);
    SettingsPlatform settings(&host);
    LogCapture log;

    const std::optional<QString> path =
        QCoro::waitFor(settings.showSavePanel(QStringLiteral("pelto_export_2025-03-01.json")));

    QCOMPARE(path.value_or(QStringLiteral("<none>")), expected);
    QCOMPARE(log.lines(), expectedLog.isEmpty() ? QStringList() : QStringList{expectedLog});
    const auto calls = host.calls(kSettings, QStringLiteral("showSavePanel"));
    QCOMPARE(calls.size(), 1);
    QCOMPARE(QString::fromStdString(calls.first().arguments.dump()),
             QStringLiteral(R"({"name":"pelto_export_2025-03-01.json"})"));
}

void SettingsPlatformTest::setLaunchAtLogin_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("expectedLog");
    QTest::addRow("on") << true << Answer::Value << QString();
    QTest::addRow("off") << false << Answer::Value << QString();
    QTest::addRow("error") << true << Answer::Error
                           << "Ostrel: setLaunchAtLogin error: E_DENIED: not allowed";
    QTest::addRow("no handler")
        << false << Answer::NoHandler
        << "Ostrel: setLaunchAtLogin error: no handler for method setLaunchAtLogin on channel "
           "com.ostrel/settings";
}

void SettingsPlatformTest::setLaunchAtLogin() {
    QFETCH(bool, enabled);
    QFETCH(Answer, answer);
    QFETCH(QString, expectedLog);
    FakeHost host;
    script(host, QStringLiteral("setLaunchAtLogin"), answer, QStringLiteral("null"));
    SettingsPlatform settings(&host);
    LogCapture log;

    QCoro::waitFor(settings.setLaunchAtLogin(enabled));

    QCOMPARE(log.lines(), expectedLog.isEmpty() ? QStringList() : QStringList{expectedLog});
    const auto calls = host.calls(kSettings, QStringLiteral("setLaunchAtLogin"));
    QCOMPARE(calls.size(), 1);
    Value expected = Value::object();
    expected["enabled"] = enabled;
    QCOMPARE(QString::fromStdString(calls.first().arguments.dump()),
             QString::fromStdString(expected.dump()));
}

QTEST_GUILESS_MAIN(SettingsPlatformTest)
#include "SettingsPlatformTest.moc"
