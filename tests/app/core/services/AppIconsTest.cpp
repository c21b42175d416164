// The icons the app index wrote, found only inside their own folder.
#include "core/services/AppIcons.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using pelto::services::AppIcons;

class AppIconsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void iconsStayInsideTheirFolder_data() {
        QTest::addColumn<QString>("bundleId");
        QTest::addColumn<bool>("found");
        QTest::addRow("an icon") << "code" << true;
        QTest::addRow("no icon") << "firefox" << false;
        QTest::addRow("parent folder") << "../secret" << false;
        QTest::addRow("dots inside") << "a..b" << false;
        QTest::addRow("a slash") << "sub/code" << false;
        QTest::addRow("leading dot") << ".code" << false;
        QTest::addRow("empty") << "" << false;
        QTest::addRow("a folder named like an icon") << "folder" << false;
    }

    void iconsStayInsideTheirFolder() {
        QFETCH(QString, bundleId);
        const QString support = m_dir->filePath(QStringLiteral("support"));
        QVERIFY(QDir().mkpath(support + QStringLiteral("/app_icons/folder.png")));
        QVERIFY(QDir().mkpath(support + QStringLiteral("/app_icons/sub")));
        for (const QString &name :
             {QStringLiteral("app_icons/code.png"), QStringLiteral("app_icons/sub/code.png"),
              QStringLiteral("app_icons/.code.png"), QStringLiteral("app_icons/a..b.png"),
              QStringLiteral("secret.png")}) {
            QFile f(support + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QUrl url = AppIcons::iconUrl(support, bundleId);
        QFETCH(bool, found);
        QCOMPARE(url.isEmpty(), !found);
        if (found)
            QCOMPARE(url.toLocalFile(), support + QStringLiteral("/app_icons/code.png"));
        QVERIFY(AppIcons::iconUrl(QString(), QStringLiteral("code")).isEmpty());
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(AppIconsTest)
#include "AppIconsTest.moc"
