// The JSON kept in text columns, read without throwing whatever a column holds.
#include "core/database/JsonColumn.h"

#include <QtTest>

using namespace pelto::db;

class JsonColumnTest : public QObject {
    Q_OBJECT

private slots:
    void read_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("json");
        QTest::addColumn<bool>("object");
        QTest::addColumn<QString>("userId"); // "-": none
        QTest::addRow("a payload naming its user")
            << "{\"score\":3,\"user_id\":\"u-1\"}" << true << true << "u-1";
        QTest::addRow("a payload of nobody in particular")
            << "{\"score\":3,\"user_id\":null}" << true << true << "-";
        QTest::addRow("no user_id") << "{\"score\":3}" << true << true << "-";
        QTest::addRow("a user_id that is no text") << "{\"user_id\":7}" << true << true << "-";
        QTest::addRow("a nested user_id does not count")
            << "{\"row\":{\"user_id\":\"u-1\"}}" << true << true << "-";
        QTest::addRow("non-ASCII text") << "{\"user_id\":\"Åsa ✓\"}" << true << true << "Åsa ✓";
        QTest::addRow("an array") << "[\"a\",\"b\"]" << true << false << "-";
        QTest::addRow("a scalar") << "42" << true << false << "-";
        QTest::addRow("empty") << "" << false << false << "-";
        QTest::addRow("cut short") << "{\"user_id\":\"u-1\"" << false << false << "-";
        QTest::addRow("not JSON at all") << "user_id=u-1" << false << false << "-";
    }
    void read() {
        QFETCH(QString, text);
        QFETCH(QString, userId);
        QTEST(jsonColumn(text).has_value(), "json");
        QTEST(jsonObjectColumn(text).has_value(), "object");
        QCOMPARE(jsonTextMember(text, "user_id").value_or(QStringLiteral("-")), userId);
    }
};

QTEST_GUILESS_MAIN(JsonColumnTest)
#include "JsonColumnTest.moc"
