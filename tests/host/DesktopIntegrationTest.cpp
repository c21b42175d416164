#include "DesktopIntegration.h"
#include "appid/AppId.h"
#include "paths/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeAll(const QString &path, const QByteArray &bytes) {
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class DesktopIntegrationTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void execArgument_data();
    void execArgument();
    void applicationEntryMapsTheHostsWindowsToItsId();
    void applicationEntryNamesTheInstalledIcon();
    void schemeHandlerKeepsTheUsersOtherChoices_data();
    void schemeHandlerKeepsTheUsersOtherChoices();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void DesktopIntegrationTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", m_dir->filePath("data").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", m_dir->filePath("config").toLocal8Bit());
    qputenv("XDG_DATA_DIRS", "/nonexistent-pelto-data");
}

void DesktopIntegrationTest::execArgument_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("expected");
    QTest::addRow("plain") << "/usr/bin/pelto"
                           << "/usr/bin/pelto";
    QTest::addRow("space") << "/opt/My Apps/pelto"
                           << "\"/opt/My Apps/pelto\"";
    // Inside quotes $ is escaped with a backslash, which the string escape then doubles.
    QTest::addRow("dollar") << "/opt/a$b/pelto"
                            << "\"/opt/a\\\\$b/pelto\"";
    QTest::addRow("quote") << "/opt/\"q\"/pelto"
                           << "\"/opt/\\\\\"q\\\\\"/pelto\"";
    QTest::addRow("percent") << "/opt/100%/pelto"
                             << "/opt/100%%/pelto";
}

void DesktopIntegrationTest::execArgument() {
    QFETCH(QString, program);
    QFETCH(QString, expected);
    QCOMPARE(DesktopIntegration::execArgument(program), expected);
}

void DesktopIntegrationTest::applicationEntryMapsTheHostsWindowsToItsId() {
    QCOMPARE(DesktopIntegration::installApplicationEntry("/opt/pelto/bin/pelto"), QString());

    const QString path = m_dir->filePath("data/applications/org.quillfen.pelto.desktop");
    QCOMPARE(DesktopIntegration::applicationEntryPath(), path);
    const auto entry = pelto::appid::DesktopEntryIndex::parseFile(path.toStdString());
    QVERIFY(entry);
    QVERIFY(entry->isListedApplication());
    QCOMPARE(QByteArray::fromStdString(entry->name), QByteArray("Pelto"));
    QVERIFY(readAll(path).contains("\nExec=/opt/pelto/bin/pelto %u\n"));
    QVERIFY(readAll(path).contains("\nMimeType=x-scheme-handler/org.quillfen.pelto;\n"));

    // Qt names the host's windows WM_CLASS ("pelto", "Pelto").
    const pelto::appid::DesktopEntryIndex index(pelto::paths::dataDirs());
    pelto::appid::WindowIdentity window;
    window.wmClassInstance = "pelto";
    window.wmClassClass = "Pelto";
    QCOMPARE(QByteArray::fromStdString(
                 pelto::appid::resolveApplicationId(window, index).value_or("<none>")),
             QByteArray("org.quillfen.pelto"));

    // A second start with the same program leaves the files as they are.
    const QDateTime written = QFileInfo(path).lastModified();
    QCOMPARE(DesktopIntegration::installApplicationEntry("/opt/pelto/bin/pelto"), QString());
    QCOMPARE(QFileInfo(path).lastModified(), written);
}

void DesktopIntegrationTest::applicationEntryNamesTheInstalledIcon() {
    QCOMPARE(DesktopIntegration::installApplicationEntry("/opt/pelto/bin/pelto"), QString());

    // The entry names the icon by its theme name, which the desktop looks up in hicolor.
    const auto entry = pelto::appid::DesktopEntryIndex::parseFile(
        DesktopIntegration::applicationEntryPath().toStdString());
    QVERIFY(entry);
    QCOMPARE(QByteArray::fromStdString(entry->icon), QByteArray("org.quillfen.pelto"));

    const QImage logo(QStringLiteral(PELTO_LOGO));
    QVERIFY(!logo.isNull());
    QList<QDateTime> written;
    for (const int size : {48, 64, 128, 256}) {
        const QString path = m_dir->filePath(
            QStringLiteral("data/icons/hicolor/%1x%1/apps/org.quillfen.pelto.png").arg(size));
        QCOMPARE(DesktopIntegration::iconPath(size), path);
        const QImage icon(path);
        QVERIFY2(!icon.isNull(), qPrintable(path));
        QCOMPARE(icon.size(), QSize(size, size));
        // The logo itself, scaled: its centre shows the same colour as the logo's.
        const QColor centre = icon.pixelColor(size / 2, size / 2);
        const QColor logoCentre = logo.pixelColor(logo.width() / 2, logo.height() / 2);
        QVERIFY2(std::abs(centre.red() - logoCentre.red()) +
                         std::abs(centre.green() - logoCentre.green()) +
                         std::abs(centre.blue() - logoCentre.blue()) <=
                     24,
                 qPrintable(centre.name() + QLatin1Char(' ') + logoCentre.name()));
        if (size == logo.width())
            QCOMPARE(icon.convertToFormat(QImage::Format_ARGB32),
                     logo.convertToFormat(QImage::Format_ARGB32));
        written.append(QFileInfo(path).lastModified());
    }

    // A second start leaves the icons as they are.
    QCOMPARE(DesktopIntegration::installApplicationEntry("/opt/pelto/bin/pelto"), QString());
    for (qsizetype i = 0; i < written.size(); ++i)
        QCOMPARE(QFileInfo(DesktopIntegration::iconPath(DesktopIntegration::iconSizes()[i]))
                     .lastModified(),
                 written[i]);
}

void DesktopIntegrationTest::schemeHandlerKeepsTheUsersOtherChoices_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    const QByteArray line = "x-scheme-handler/org.quillfen.pelto=org.quillfen.pelto.desktop";
    QTest::addRow("no file") << QByteArray("<missing>") << "[Default Applications]\n" + line + "\n";
    QTest::addRow("other groups")
        << QByteArray("[Added Associations]\ntext/plain=gedit.desktop;\n")
        << "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n" + line +
               "\n";
    QTest::addRow("group with other keys")
        << QByteArray("[Default Applications]\ntext/html=firefox.desktop\n\n[Removed "
                      "Associations]\nimage/png=gimp.desktop\n")
        << "[Default Applications]\ntext/html=firefox.desktop\n" + line +
               "\n\n[Removed Associations]\nimage/png=gimp.desktop\n";
    QTest::addRow("older handler replaced")
        << QByteArray("[Default Applications]\nx-scheme-handler/org.quillfen.pelto=old.desktop\n"
                      "text/html=firefox.desktop\n")
        << "[Default Applications]\n" + line + "\ntext/html=firefox.desktop\n";
}

void DesktopIntegrationTest::schemeHandlerKeepsTheUsersOtherChoices() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    const QString list = m_dir->filePath("config/mimeapps.list");
    QCOMPARE(DesktopIntegration::mimeAppsPath(), list);
    if (before != "<missing>")
        writeAll(list, before);

    QCOMPARE(DesktopIntegration::installApplicationEntry("/usr/bin/pelto"), QString());
    QCOMPARE(readAll(list), after);
    QCOMPARE(DesktopIntegration::installApplicationEntry("/usr/bin/pelto"), QString());
    QCOMPARE(readAll(list), after);
}

QTEST_GUILESS_MAIN(DesktopIntegrationTest)
#include "DesktopIntegrationTest.moc"
