#include "appid/AppId.h"
#include "appid/DesktopEntryIndex.h"

#include <QtTest>

#include <optional>

using pelto::appid::DesktopEntryIndex;
using pelto::appid::WindowIdentity;

namespace {

void writeFile(const QString &path, const QByteArray &content) {
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

std::optional<std::string> optionalText(const QString &text) {
    return text.isNull() ? std::nullopt : std::optional<std::string>(text.toStdString());
}

QString fromOptional(const std::optional<std::string> &text) {
    return text ? QString::fromStdString(*text) : QString();
}

} // namespace

// The application id is what every row and every per-app setting is keyed on; these cases pin
// each step of the rule over real desktop files in temporary XDG data folders.
class AppIdTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_user.isValid());
        QVERIFY(m_system.isValid());
        const QString user = m_user.path() + "/applications/";
        const QString system = m_system.path() + "/applications/";

        writeFile(system + "org.gnome.Terminal.desktop",
                  "[Desktop Entry]\nType=Application\nName=Terminal\nExec=gnome-terminal\n");
        writeFile(system + "code.desktop", "[Desktop Entry]\nType=Application\nName=Visual "
                                           "Code\nStartupWMClass=Code\nExec=code\n");
        // The user's copy of the same id wins over the system one.
        writeFile(user + "code.desktop", "[Desktop Entry]\nType=Application\nName=Code "
                                         "(mine)\nStartupWMClass=Code\nExec=code --new\n");
        writeFile(system + "firefox-esr.desktop",
                  "[Desktop Entry]\nType=Application\nName=Firefox ESR\nExec=firefox-esr\n");
        writeFile(system + "com.example.Notes.desktop",
                  "[Desktop Entry]\nType=Application\nName=Notes\nStartupWMClass=notes-main\n");
        // A StartupWMClass match comes before a file merely named like the class.
        writeFile(system + "term.desktop", "[Desktop Entry]\nType=Application\nName=Plain term\n");
        writeFile(system + "org.example.Term.desktop",
                  "[Desktop Entry]\nType=Application\nName=Example Term\nStartupWMClass=term\n");
        // Sub-folders give ids joined with '-'.
        writeFile(system + "kde/konsole.desktop",
                  "[Desktop Entry]\nType=Application\nName=Konsole\nExec=konsole\n");
        // A user file with Hidden=true deletes the system entry of the same id.
        writeFile(system + "chromium.desktop",
                  "[Desktop Entry]\nType=Application\nName=Chromium\nExec=chromium\n");
        writeFile(user + "chromium.desktop", "[Desktop Entry]\nType=Application\nHidden=true\n");
        // A link is not an application.
        writeFile(system + "xterm.desktop", "[Desktop Entry]\nType=Link\nName=Docs\nURL=x\n");

        m_index.emplace(
            std::vector<std::string>{m_user.path().toStdString(), m_system.path().toStdString()});
    }

    void resolvesApplicationId_data() {
        QTest::addColumn<QString>("gtkId");
        QTest::addColumn<QString>("instance");
        QTest::addColumn<QString>("wmClass");
        QTest::addColumn<QString>("expectedId");
        QTest::addColumn<QString>("expectedName");
        const QString none;

        QTest::addRow("GTK application id comes first") << "org.gnome.Terminal"
                                                        << "code"
                                                        << "Code"
                                                        << "org.gnome.Terminal"
                                                        << "Terminal";
        QTest::addRow("GTK id without desktop file names by class") << "org.example.Unlisted"
                                                                    << "unlisted"
                                                                    << "Unlisted"
                                                                    << "org.example.Unlisted"
                                                                    << "Unlisted";
        QTest::addRow("StartupWMClass equals the class, any case") << none << "code"
                                                                   << "CODE"
                                                                   << "code"
                                                                   << "Code (mine)";
        QTest::addRow("StartupWMClass equals the instance") << none << "notes-main"
                                                            << "Notes"
                                                            << "com.example.Notes"
                                                            << "Notes";
        QTest::addRow("StartupWMClass wins over a file named like the class") << none << "term"
                                                                              << "Term"
                                                                              << "org.example.Term"
                                                                              << "Example Term";
        QTest::addRow("desktop id equals the class, lower-cased") << none << "Navigator"
                                                                  << "Firefox-ESR"
                                                                  << "firefox-esr"
                                                                  << "Firefox ESR";
        QTest::addRow("desktop id from a sub-folder") << none << "kde-konsole"
                                                      << "Konsole"
                                                      << "kde-konsole"
                                                      << "Konsole";
        QTest::addRow("hidden desktop file does not match") << none << "chromium"
                                                            << "Chromium"
                                                            << "Chromium"
                                                            << "Chromium";
        QTest::addRow("a Link entry does not match") << none << "xterm"
                                                     << "XTerm"
                                                     << "XTerm"
                                                     << "XTerm";
        QTest::addRow("no desktop file gives the class as it is") << none << "mytool"
                                                                  << "MyTool"
                                                                  << "MyTool"
                                                                  << "MyTool";
        QTest::addRow("empty class gives the instance") << none << "mytool"
                                                        << ""
                                                        << "mytool"
                                                        << "mytool";
        QTest::addRow("no WM_CLASS gives no id") << none << none << none << none << none;
    }

    void resolvesApplicationId() {
        QFETCH(QString, gtkId);
        QFETCH(QString, instance);
        QFETCH(QString, wmClass);
        const WindowIdentity window{optionalText(gtkId), optionalText(instance),
                                    optionalText(wmClass)};

        QTEST(fromOptional(pelto::appid::resolveApplicationId(window, *m_index)), "expectedId");
        QTEST(fromOptional(pelto::appid::displayName(window, *m_index)), "expectedName");
    }

    void readsDesktopEntryKeys() {
        QTemporaryDir dir;
        writeFile(dir.path() + "/applications/org.example.Tool.desktop", "# comment\n"
                                                                         "[Desktop Entry]\n"
                                                                         "Type = Application\n"
                                                                         "Name=Tool\\sPro\n"
                                                                         "Name[de]=Werkzeug\n"
                                                                         "Icon=org.example.Tool\n"
                                                                         "Exec=tool %U\n"
                                                                         "NoDisplay=true\n"
                                                                         "\n"
                                                                         "[Desktop Action new]\n"
                                                                         "Name=New window\n"
                                                                         "Exec=tool --new\n");
        writeFile(dir.path() + "/applications/helper.desktop",
                  "[Desktop Entry]\nType=Application\nName=Helper\n");
        writeFile(dir.path() + "/applications/broken.desktop", "Name=No group\n");
        writeFile(dir.path() + "/applications/notes.txt", "[Desktop Entry]\nName=Not mine\n");

        const DesktopEntryIndex index({dir.path().toStdString()});
        QCOMPARE(index.entries().size(), std::size_t(2));

        const auto *tool = index.findById("org.example.Tool");
        QVERIFY(tool);
        QCOMPARE(tool->name, std::string("Tool Pro"));
        QCOMPARE(tool->icon, std::string("org.example.Tool"));
        QVERIFY(tool->hasExec);
        QVERIFY(tool->isApplication());
        QVERIFY(tool->noDisplay);
        QVERIFY(!tool->isListedApplication());

        const auto *helper = index.findById("helper");
        QVERIFY(helper);
        QVERIFY(!helper->hasExec);
        QVERIFY(helper->isListedApplication());
    }

    void reloadsWhenApplicationsChange() {
        QTemporaryDir dir;
        DesktopEntryIndex index({dir.path().toStdString()});
        QVERIFY(index.entries().empty());
        QVERIFY(!index.reloadIfChanged());

        // The folder appears only when the first application is installed.
        writeFile(dir.path() + "/applications/sub/game.desktop",
                  "[Desktop Entry]\nType=Application\nName=Game\nStartupWMClass=GameWin\n");
        QVERIFY(index.reloadIfChanged());
        const WindowIdentity window{std::nullopt, "game", "GameWin"};
        QCOMPARE(pelto::appid::resolveApplicationId(window, index),
                 std::optional<std::string>("sub-game"));
        QVERIFY(!index.reloadIfChanged());
    }

private:
    QTemporaryDir m_user;
    QTemporaryDir m_system;
    std::optional<DesktopEntryIndex> m_index;
};

QTEST_APPLESS_MAIN(AppIdTest)
#include "AppIdTest.moc"
