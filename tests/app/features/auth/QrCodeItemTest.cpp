#include "features/auth/QrCodeItem.h"

#include <QImage>
#include <QProcess>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using pelto::auth::QrCodeItem;

namespace {

// The item as the pairing display shows it: 160 points square in a window of its own.
struct Shown {
    QQuickWindow window;
    QrCodeItem *item = nullptr;

    explicit Shown(const QString &text) {
        window.resize(200, 200);
        window.setColor(QColor(0x12, 0x08, 0x30));
        item = new QrCodeItem(window.contentItem());
        item->setSize(QSizeF(160, 160));
        item->setPosition(QPointF(20, 20));
        item->setText(text);
        window.show();
    }

    QImage grab() {
        if (!QTest::qWaitForWindowExposed(&window))
            return {};
        return window.grabWindow();
    }
};

// What a phone's camera reads: zbarimg's decoding of the picture.
QString decode(const QImage &image, const QTemporaryDir &dir) {
    const QString path = dir.filePath(QStringLiteral("qr.png"));
    if (!image.save(path))
        return QStringLiteral("<not saved>");
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    if (!zbar.waitForFinished(20000))
        return QStringLiteral("<zbarimg did not finish>");
    QString text = QString::fromUtf8(zbar.readAllStandardOutput());
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace

class QrCodeItemTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
            QFAIL("zbarimg (zbar-tools) is needed to read the codes back");
    }

    // The drawn code reads back as exactly the payload, and its size is the smallest symbol at
    // level L: 17 bytes fit version 1 (21 modules) only at level L.
    void decodesToThePayload_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<int>("modules");
        QTest::addRow("17 bytes, version 1 at level L") << "ostrel-pair:AB12C" << 21;
        // Upper-case letters and digits pack tighter (alphanumeric mode): still version 1.
        QTest::addRow("six-character code") << "ostrel-pair:K7Q2ZD" << 21;
        QTest::addRow("case kept") << "ostrel-pair:aBcD12" << 25;
        QTest::addRow("long code")
            << QStringLiteral("ostrel-pair:") + QString(60, QLatin1Char('Z')) << 33;
    }
    void decodesToThePayload() {
        QFETCH(QString, payload);
        QFETCH(int, modules);
        Shown shown(payload);
        QCOMPARE(shown.item->moduleCount(), modules);
        const QImage image = shown.grab();
        QVERIFY(!image.isNull());
        QTemporaryDir dir;
        QCOMPARE(decode(image, dir), payload);

        // The quiet margin: 10 points of white inside the tile around the symbol on every side.
        const QImage tile = image.copy(20, 20, 160, 160);
        for (int i = 12; i < 148; i += 4) {
            for (const QPoint p : {QPoint(i, 5), QPoint(i, 154), QPoint(5, i), QPoint(154, i)})
                QCOMPARE(tile.pixelColor(p), QColor(Qt::white));
        }
        // The top-left finder pattern starts where the margin ends.
        QCOMPARE(tile.pixelColor(11, 11), QColor(Qt::black));
    }

    // Nothing to encode (no text, or more than any symbol holds): a blank tile, no crash.
    void blankTile_data() {
        QTest::addColumn<QString>("text");
        QTest::addRow("empty") << QString();
        QTest::addRow("too long") << QString(8000, QLatin1Char('x'));
    }
    void blankTile() {
        QFETCH(QString, text);
        Shown shown(QStringLiteral("ostrel-pair:AB12CD"));
        shown.item->setText(text);
        QCOMPARE(shown.item->moduleCount(), 0);
        const QImage image = shown.grab();
        QCOMPARE(image.pixelColor(100, 100), QColor(Qt::white));
        QCOMPARE(image.pixelColor(32, 32), QColor(Qt::white));
    }
};

QTEST_MAIN(QrCodeItemTest)
#include "QrCodeItemTest.moc"
