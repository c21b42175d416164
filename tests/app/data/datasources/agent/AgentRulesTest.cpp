// The keyword rules that the title rewrite and the day analyses share.
#include "data/datasources/agent/AgentBridgeService.h"
#include "data/datasources/agent/BrowserPageJudge.h"

#include <QtTest>

#include <algorithm>

using pelto::data::AgentBridgeService;

class AgentRulesTest : public QObject {
    Q_OBJECT

private slots:
    void productive_data() {
        QTest::addColumn<QString>("bundleId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("productive");

        QTest::addRow("mail app") << "com.apple.mail"
                                  << "" << false;
        QTest::addRow("chat for work") << "com.tinyspeck.slackmacgap"
                                       << "" << true;
        QTest::addRow("terminal") << "org.gnome.Terminal"
                                  << "htop" << true;
        QTest::addRow("social app") << "com.hnc.Discord"
                                    << "" << false;
        QTest::addRow("editor before the distraction list") << "com.example.word-twitter"
                                                            << "" << true;
        QTest::addRow("other application") << "org.gnome.Calculator"
                                           << "" << true;
        QTest::addRow("thunderbird mail") << "org.mozilla.Thunderbird.mail"
                                          << "" << false;
        QTest::addRow("music video") << "firefox"
                                     << "Best Song Ever - YouTube" << false;
        QTest::addRow("shorts, even a tutorial") << "firefox"
                                                 << "tutorial #shorts - YouTube" << false;
        QTest::addRow("video tutorial") << "google-chrome"
                                        << "Qt tutorial - YouTube" << true;
        QTest::addRow("learning video without a work keyword")
            << "firefox"
            << "Learn to juggle - YouTube" << false;
        QTest::addRow("pull request") << "firefox"
                                      << "Fix crash · Pull Request #12 · GitHub" << true;
        QTest::addRow("social site") << "brave-browser"
                                     << "Home / X.com" << false;
        QTest::addRow("distraction before the work list") << "firefox"
                                                          << "r/programming docs - Reddit" << false;
        QTest::addRow("package site") << "firefox"
                                      << "zlib - conan.io" << true;
        QTest::addRow("language") << "firefox"
                                  << "std::vector - C++ reference" << true;
        QTest::addRow("toolkit") << "firefox"
                                 << "QObject Class | Qt Core 6.4" << true;
        QTest::addRow("developer community") << "firefox"
                                             << "Posts - DEV.to" << true;
        QTest::addRow("apple developer host") << "microsoft-edge"
                                              << "developer.apple.com" << true;
        QTest::addRow("shopping") << "firefox"
                                  << "Cart - Shop" << false;
        QTest::addRow("browser matched case-insensitively") << "Google-Chrome"
                                                            << "GitHub" << true;
        // Browsers by the ids they have on Linux: judged by the page, not as an application.
        QTest::addRow("chromium on a social site") << "chromium"
                                                   << "r/cpp - Reddit" << false;
        QTest::addRow("gnome web on a social site") << "org.gnome.Epiphany"
                                                    << "Home / X.com" << false;
        QTest::addRow("chromium on a work site") << "chromium"
                                                 << "Pull Request #12 · GitHub" << true;
        // A title the rewrite replaced by its label keeps the verdict the label records,
        // whatever the application.
        QTest::addRow("browser labelled productive") << "firefox"
                                                     << "productive" << true;
        QTest::addRow("browser labelled distraction") << "firefox"
                                                      << "distraction" << false;
        QTest::addRow("editor labelled distraction") << "code"
                                                     << "distraction" << false;
        QTest::addRow("social app labelled productive") << "com.hnc.Discord"
                                                        << "productive" << true;
        QTest::addRow("a label inside a longer title is a page title")
            << "firefox"
            << "productive - my blog" << false;
        // Keywords that start inside a partial match of another keyword.
        QTest::addRow("a keyword after a false start") << "firefox"
                                                       << "gigithub" << true;
        QTest::addRow("a keyword inside a longer partial match") << "firefox"
                                                                 << "GitHub xx.com" << false;
        QTest::addRow("two keywords sharing letters") << "firefox"
                                                      << "mediumdn" << true;
        // Lower-cased as text, not as bytes: the Kelvin sign becomes a "k".
        QTest::addRow("a keyword spelled with a non-ASCII letter")
            << "firefox" << QStringLiteral(u"ti\u212Atok - GitHub") << false;
        QTest::addRow("non-ASCII around a keyword")
            << "firefox" << QStringLiteral(u"Übersicht · GitHub — ß") << true;
        // The dotted capital I lowers to "i" and a combining dot: a keyword can end with it.
        QTest::addRow("a keyword ending in a dotted capital I")
            << "firefox" << QStringLiteral(u"AP\u0130 reference") << true;
    }

    void productive() {
        QFETCH(QString, bundleId);
        QFETCH(QString, title);
        QFETCH(bool, productive);
        QCOMPARE(AgentBridgeService::isProductive(bundleId, title), productive);
    }

    void siteKeys_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::addRow("first match wins") << "YouTube - Reddit clip"
                                          << "_site:YouTube";
        QTest::addRow("x between blanks") << "Home on X : news"
                                          << "_site:X (Twitter)";
        QTest::addRow("x inside a word") << "xkcd comics"
                                         << "firefox";
        QTest::addRow("x.com") << "x.com/home"
                               << "_site:X (Twitter)";
        QTest::addRow("hacker news") << "news.ycombinator.com"
                                     << "_site:Hacker News";
        QTest::addRow("stack overflow") << "c++ - Stack Overflow"
                                        << "_site:StackOverflow";
        QTest::addRow("x.com after a partial match") << "see xx.com"
                                                     << "_site:X (Twitter)";
        QTest::addRow("a site after a false start") << "hackerhacker news"
                                                    << "_site:Hacker News";
        QTest::addRow("no site") << "my bank"
                                 << "firefox";
    }

    void siteKeys() {
        QFETCH(QString, title);
        QFETCH(QString, key);
        QCOMPARE(AgentBridgeService::browserSiteKey(QStringLiteral("firefox"), title), key);
    }

    // The day analyses judge titles from their UTF-8 bytes; they must reach the same verdicts
    // and sites as the rules above, whatever the title's letters.
    void pagesJudgedFromBytes_data() { productive_data(); }

    void pagesJudgedFromBytes() {
        QFETCH(QString, bundleId);
        QFETCH(QString, title);
        QFETCH(bool, productive);
        const pelto::data::BrowserPageJudge judge(bundleId);
        const QByteArray bytes = title.toUtf8();
        const auto page = judge.judge(std::string_view(bytes.constData(), size_t(bytes.size())));
        QCOMPARE(page.productive, productive);
        const QString key = AgentBridgeService::browserSiteKey(bundleId, title);
        QCOMPARE(page.siteKey ? QString::fromLatin1(page.siteKey) : bundleId, key);
    }

    // Titles come from other programs and need not be valid UTF-8: judged from their bytes,
    // they get what the rules give the text Qt reads from them.
    void pagesJudgedFromInvalidUtf8_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("cut sequence before a keyword") << QByteArray("\xE2GitHub");
        QTest::addRow("stray byte inside a keyword") << QByteArray("Git\xFFHub - YouTube");
        QTest::addRow("overlong letter") << QByteArray("\xC1\xA7ithub");
        QTest::addRow("lone continuation bytes") << QByteArray("\x80\x80reddit\xBF");
        QTest::addRow("cut Kelvin sign") << QByteArray("ti\xE2\x84tok");
    }

    void pagesJudgedFromInvalidUtf8() {
        QFETCH(QByteArray, bytes);
        const QString firefox = QStringLiteral("firefox");
        const pelto::data::BrowserPageJudge judge(firefox);
        const auto page = judge.judge(std::string_view(bytes.constData(), size_t(bytes.size())));
        const QString text = QString::fromUtf8(bytes);
        QCOMPARE(page.productive, AgentBridgeService::isProductive(firefox, text));
        QCOMPARE(page.siteKey ? QString::fromLatin1(page.siteKey) : firefox,
                 AgentBridgeService::browserSiteKey(firefox, text));
    }

    // Titles are matched without lower-casing them first, except those with one of the two
    // letters outside ASCII that lower to ASCII; this holds while Qt's case tables say so.
    void onlyTwoLettersLowerToAscii() {
        QList<char32_t> found;
        for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
            if (c >= 0xD800 && c < 0xE000) {
                continue;
            }
            const QString lowered = QString::fromUcs4(&c, 1).toLower();
            if (std::any_of(lowered.begin(), lowered.end(),
                            [](QChar q) { return q.unicode() < 0x80; })) {
                found.append(c);
            }
        }
        QCOMPARE(found, (QList<char32_t>{0x130, 0x212A}));
    }

    void names_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::addRow("site") << "_site:Hacker News"
                              << "Hacker News"
                              << "Social Media";
        QTest::addRow("other site") << "_site:Amazon"
                                    << "Amazon"
                                    << "Entertainment";
        QTest::addRow("known id") << "com.tinyspeck.slackmacgap"
                                  << "Slack"
                                  << "Messaging";
        QTest::addRow("last part") << "com.example.photo_booth"
                                   << "Photo booth"
                                   << "Other";
        QTest::addRow("dashes") << "org.example.my-tool"
                                << "My tool"
                                << "Other";
        QTest::addRow("no dot") << "firefox"
                                << "firefox"
                                << "Browsing";
        QTest::addRow("ending in a dot") << "org.example."
                                         << "org.example."
                                         << "Other";
        QTest::addRow("ending in a separator") << "org.example.-"
                                               << "org.example.-"
                                               << "Other";
        QTest::addRow("chromium") << "chromium"
                                  << "chromium"
                                  << "Browsing";
        QTest::addRow("gnome web") << "org.gnome.Epiphany"
                                   << "Epiphany"
                                   << "Browsing";
        QTest::addRow("mail") << "org.gnome.Evolution.mail"
                              << "Mail"
                              << "Email";
    }

    void names() {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(QString, category);
        QCOMPARE(AgentBridgeService::friendlyAppName(key), name);
        QCOMPARE(AgentBridgeService::distractionCategory(key), category);
    }

    void systemProcesses_data() {
        QTest::addColumn<QString>("bundleId");
        QTest::addColumn<bool>("system");
        QTest::addRow("macOS dock") << "com.apple.dock" << true;
        QTest::addRow("exact case") << "com.apple.Dock" << false;
        QTest::addRow("gnome shell") << "org.gnome.Shell" << true;
        QTest::addRow("xfce panel") << "xfce4-panel" << true;
        QTest::addRow("notification daemon") << "dunst" << true;
        QTest::addRow("lock screen") << "light-locker" << true;
        QTest::addRow("ordinary application") << "org.gnome.Nautilus" << false;
    }

    void systemProcesses() {
        QFETCH(QString, bundleId);
        QFETCH(bool, system);
        QCOMPARE(AgentBridgeService::isSystemProcess(bundleId), system);
    }
};

QTEST_GUILESS_MAIN(AgentRulesTest)
#include "AgentRulesTest.moc"
