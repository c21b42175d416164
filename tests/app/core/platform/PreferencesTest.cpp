#include "core/platform/Preferences.h"
#include "core/platform/FakeClock.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using pelto::platform::Preferences;

namespace {
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class PreferencesTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("nested/folder/prefs.json")); }

private slots:
    void init() { QFile::remove(path()); }

    void typesSurviveAReload() {
        {
            auto prefs = Preferences::load(path());
            prefs->setString(QStringLiteral("s"), QStringLiteral("zwölf 🙂"));
            prefs->setBool(QStringLiteral("b"), false);
            prefs->setInt(QStringLiteral("i"), 42);
            prefs->setInt(QStringLiteral("big"), 9007199254740993LL);
            prefs->setDouble(QStringLiteral("whole"), 2.0);
            prefs->setDouble(QStringLiteral("frac"), 0.25);
            prefs->setStringList(QStringLiteral("list"), {QStringLiteral("a"), QString()});
            prefs->setStringList(QStringLiteral("empty"), {});
            QVERIFY(prefs->flush());
        }
        auto prefs = Preferences::load(path());
        QCOMPARE(prefs->getString(QStringLiteral("s")), QStringLiteral("zwölf 🙂"));
        QCOMPARE(prefs->getBool(QStringLiteral("b")), false);
        QCOMPARE(prefs->getInt(QStringLiteral("i")), 42);
        QCOMPARE(prefs->getInt(QStringLiteral("big")), 9007199254740993LL);
        // A double that happens to be whole stays a double, an int stays an int.
        QCOMPARE(prefs->getDouble(QStringLiteral("whole")), 2.0);
        QCOMPARE(prefs->getInt(QStringLiteral("whole")), std::nullopt);
        QCOMPARE(prefs->getDouble(QStringLiteral("i")), std::nullopt);
        QCOMPARE(prefs->getDouble(QStringLiteral("frac")), 0.25);
        QCOMPARE(prefs->getStringList(QStringLiteral("list")),
                 (QStringList{QStringLiteral("a"), QString()}));
        QCOMPARE(prefs->getStringList(QStringLiteral("empty")), QStringList{});
    }

    void wrongTypeReadsAsAbsent_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("present");
        QTest::addRow("string") << R"({"k": "1"})"
                                << "string";
        QTest::addRow("bool") << R"({"k": true})"
                              << "bool";
        QTest::addRow("int") << R"({"k": 1})"
                             << "int";
        QTest::addRow("double") << R"({"k": 1.5})"
                                << "double";
        QTest::addRow("list") << R"({"k": ["x"]})"
                              << "list";
        QTest::addRow("mixed list") << R"({"k": ["x", 1]})"
                                    << "list";
        QTest::addRow("object") << R"({"k": {"a": 1}})"
                                << "";
        QTest::addRow("null") << R"({"k": null})"
                              << "";
    }
    void wrongTypeReadsAsAbsent() {
        QFETCH(QString, json);
        QFETCH(QString, present);
        QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json.toUtf8());
        file.close();

        auto prefs = Preferences::load(path());
        const QString k = QStringLiteral("k");
        QCOMPARE(prefs->getString(k).has_value(), present == "string");
        QCOMPARE(prefs->getBool(k).has_value(), present == "bool");
        QCOMPARE(prefs->getInt(k).has_value(), present == "int");
        QCOMPARE(prefs->getDouble(k).has_value(), present == "double");
        QCOMPARE(prefs->getStringList(k).has_value(), present == "list");
        if (present == "list")
            QCOMPARE(prefs->getStringList(k), QStringList{QStringLiteral("x")});
    }

    void writesAreVisibleAtOnceAndReachTheDiskLater() {
        auto prefs = Preferences::load(path());
        prefs->setInt(QStringLiteral("n"), 1);
        prefs->setInt(QStringLiteral("n"), 2);
        QCOMPARE(prefs->getInt(QStringLiteral("n")), 2);
        QVERIFY(!QFile::exists(path()));
        QTRY_VERIFY(QFile::exists(path()));
        QCOMPARE(Preferences::load(path())->getInt(QStringLiteral("n")), 2);
    }

    void fileIsOwnerOnly() {
        // Even a file that someone left readable becomes owner-only on the next write.
        QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{}");
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadOther | QFileDevice::ReadGroup));

        auto prefs = Preferences::load(path());
        prefs->setString(QStringLiteral("session"), QStringLiteral("secret"));
        QVERIFY(prefs->flush());
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);

        QFile::remove(path());
        prefs->setString(QStringLiteral("session"), QStringLiteral("again"));
        QVERIFY(prefs->flush());
        QCOMPARE(::stat(QFile::encodeName(path()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
    }

    void clearRemovesEverythingAndPersists() {
        auto prefs = Preferences::load(path());
        prefs->setString(QStringLiteral("a"), QStringLiteral("x"));
        prefs->setBool(QStringLiteral("b"), true);
        QVERIFY(prefs->flush());
        QSignalSpy spy(prefs.get(), &Preferences::changed);
        prefs->clear();
        QCOMPARE(spy.count(), 2);
        QVERIFY(prefs->keys().isEmpty());
        QVERIFY(!prefs->containsKey(QStringLiteral("a")));
        QVERIFY(prefs->flush());
        QVERIFY(Preferences::load(path())->keys().isEmpty());
    }

    void destructionWritesPendingChanges() {
        {
            auto prefs = Preferences::load(path());
            prefs->setBool(QStringLiteral("late"), true);
        }
        QCOMPARE(Preferences::load(path())->getBool(QStringLiteral("late")), true);
    }

    void unwritableLocationFailsWithoutLosingMemory() {
        // A file where the folder must be.
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        auto prefs = Preferences::load(blocker + QStringLiteral("/prefs.json"));
        prefs->setInt(QStringLiteral("n"), 7);
        QVERIFY(!prefs->flush());
        QCOMPARE(prefs->getInt(QStringLiteral("n")), 7);
    }

    // A file that cannot be written loses nothing of the run: a removed credential stays
    // removed in memory, the store says why, and every value reaches the file at the retry once
    // it can be written.
    void unwritableFileIsWrittenOnceItCanBe_data() {
        QTest::addColumn<QString>("fault");
        QTest::addRow("a folder in its place") << QStringLiteral("folder");
        QTest::addRow("a file in its folder's place") << QStringLiteral("file");
        // No file may grow: a write fails as on a full disk (EFBIG, SIGXFSZ ignored). The old
        // file must stay whole, not be replaced by what little was written.
        QTest::addRow("a full disk") << QStringLiteral("full");
    }
    void unwritableFileIsWrittenOnceItCanBe() {
        QFETCH(QString, fault);
        const QString folder = QFileInfo(path()).absolutePath();
        {
            auto before = Preferences::load(path());
            before->setString(QStringLiteral("session"),
                              QStringLiteral("token-of-a-signed-in-user"));
            before->setInt(QStringLiteral("kept"), 1);
            QVERIFY(before->flush());
        }
        auto prefs = Preferences::load(path());
        pelto::platform::FakeClock clock(QDateTime(QDate(2026, 5, 4), QTime(9, 0)));
        prefs->setClock(&clock);
        QSignalSpy problemChanges(prefs.get(), &Preferences::writeProblemChanged);
        const QByteArray stored = readAll(path());
        struct rlimit unlimited {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
        const auto mend = [&] {
            if (fault == QLatin1String("full"))
                return ::setrlimit(RLIMIT_FSIZE, &unlimited) == 0;
            return fault == QLatin1String("folder") ? QDir(path()).removeRecursively()
                                                    : QFile::remove(folder);
        };
        if (fault == QLatin1String("folder")) {
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(QDir().mkpath(path()));
        } else if (fault == QLatin1String("file")) {
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
        }

        prefs->remove(QStringLiteral("session"));
        prefs->setInt(QStringLiteral("n"), 7);
        if (fault == QLatin1String("full")) {
            const struct rlimit none { 0, unlimited.rlim_max };
            ::signal(SIGXFSZ, SIG_IGN);
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &none), 0);
        }
        QVERIFY(!prefs->flush());
        if (fault == QLatin1String("full"))
            QCOMPARE(readAll(path()), stored);
        QVERIFY(prefs->writeProblem().has_value());
        QCOMPARE(problemChanges.count(), 1);
        QVERIFY(!prefs->containsKey(QStringLiteral("session")));
        QCOMPARE(prefs->getInt(QStringLiteral("n")), 7);
        // Still failing at the retry: nothing changes, nothing is said again.
        clock.advance(Preferences::kRetryInterval);
        QVERIFY(prefs->writeProblem().has_value());
        QCOMPARE(problemChanges.count(), 1);

        QVERIFY(mend());
        clock.advance(Preferences::kRetryInterval);
        QVERIFY(!prefs->writeProblem().has_value());
        QCOMPARE(problemChanges.count(), 2);
        auto reloaded = Preferences::load(path());
        QVERIFY(!reloaded->containsKey(QStringLiteral("session")));
        QCOMPARE(reloaded->getInt(QStringLiteral("n")), 7);
        QCOMPARE(reloaded->getInt(QStringLiteral("kept")), 1);
    }

    void corruptFileIsAnEmptyStore() {
        QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{not json");
        file.close();
        auto prefs = Preferences::load(path());
        QVERIFY(prefs->keys().isEmpty());
    }

    // A file that does not parse is set aside byte for byte before anything is written over
    // it; the entries of the store's own layout that still parse alone are kept, credentials
    // never. A valid file with a value of the wrong type is not damaged.
    void damagedFileIsSetAside_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QStringList>("kept");
        const QByteArray head =
            "{\n"
            "  \"onboarding_completed\": true,\n"
            "  \"ostrel_device_id\": \"6f1c2a9e-0000-4000-8000-000000000001\",\n"
            "  \"session_presets\": [\n"
            "    \"{\\\"name\\\":\\\"Write\\\"}\"\n"
            "  ],\n"
            "  \"supabase.auth.token\": \"{\\\"access_token\\\":\\\"x\\\"}\",\n";
        const QStringList all = {
            QStringLiteral("daily_goal_minutes"), QStringLiteral("onboarding_completed"),
            QStringLiteral("ostrel_device_id"), QStringLiteral("session_presets")};
        QTest::addRow("trailing comma") << head + "  \"daily_goal_minutes\": 90,\n}\n"
                                        << true << all;
        QTest::addRow("two bad bytes in one value")
            << head + "  \"user_name\": \"A\x01\x02na\",\n  \"daily_goal_minutes\": 90\n}\n"
            << true << all;
        QTest::addRow("cut short")
            << head.left(head.size() - 30) << true
            << QStringList{QStringLiteral("onboarding_completed"),
                           QStringLiteral("ostrel_device_id"), QStringLiteral("session_presets")};
        QTest::addRow("not JSON") << QByteArray("{not json") << true << QStringList{};
        QTest::addRow("a list, not an object") << QByteArray("[1, 2]") << true << QStringList{};
        QTest::addRow("empty") << QByteArray() << true << QStringList{};
        QTest::addRow("valid, wrong types")
            << QByteArray(R"({"daily_goal_minutes": "ninety", "onboarding_completed": true})")
            << false
            << QStringList{QStringLiteral("daily_goal_minutes"),
                           QStringLiteral("onboarding_completed")};
    }

    void damagedFileIsSetAside() {
        QFETCH(QByteArray, content);
        QFETCH(bool, damaged);
        QFETCH(QStringList, kept);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("preferences.json"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        auto prefs = Preferences::load(file);
        QStringList keys = prefs->keys();
        keys.sort();
        QCOMPARE(keys, kept);
        const QStringList aside = QDir(dir.path())
                                      .entryList({QStringLiteral("preferences.json.corrupt-*")},
                                                 QDir::Files | QDir::Hidden);
        if (!damaged) {
            QVERIFY(aside.isEmpty());
            QVERIFY(!prefs->recovery());
            return;
        }
        QCOMPARE(aside.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^preferences\\.json\\.corrupt-\\d{8}T\\d{6}Z$"))
                     .match(aside.first())
                     .hasMatch(),
                 qPrintable(aside.first()));
        QFile moved(dir.filePath(aside.first()));
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QCOMPARE(moved.readAll(), content);
        QVERIFY(prefs->recovery());
        QCOMPARE(prefs->recovery()->movedTo, dir.filePath(aside.first()));
        QCOMPARE(prefs->recovery()->keptEntries, kept.size());

        // What was kept is on disk again, in a file that loads cleanly.
        prefs->setInt(QStringLiteral("later"), 1);
        QVERIFY(prefs->flush());
        auto reloaded = Preferences::load(file);
        QVERIFY(!reloaded->recovery());
        QCOMPARE(reloaded->getBool(QStringLiteral("onboarding_completed")),
                 kept.contains(QStringLiteral("onboarding_completed")) ? std::optional(true)
                                                                       : std::nullopt);
        QVERIFY(!reloaded->containsKey(QStringLiteral("supabase.auth.token")));
        QCOMPARE(reloaded->getInt(QStringLiteral("later")), 1);
    }
};

QTEST_GUILESS_MAIN(PreferencesTest)
#include "PreferencesTest.moc"
