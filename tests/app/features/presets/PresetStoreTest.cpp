#include "features/presets/PresetStore.h"
#include "features/presets/PresetIconGrid.h"
#include "features/presets/PresetListModel.h"
#include "features/presets/SessionPreset.h"

#include "core/platform/Preferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using pelto::Value;
using pelto::platform::Preferences;
using pelto::presets::PresetIconGrid;
using pelto::presets::PresetListModel;
using pelto::presets::PresetStore;
using pelto::presets::SessionPreset;

namespace {

const QString kPresetsKey = QString::fromLatin1(PresetStore::kPresetsKey);

SessionPreset preset(const QString &name, int minutes, bool suppress = true,
                     const QStringList &apps = {}) {
    SessionPreset p;
    p.name = name;
    p.durationMinutes = minutes;
    p.autoSuppress = suppress;
    p.focusApps = apps;
    return p;
}

// JSON written with single quotes, so the tables stay readable (and moc, which does not know
// raw strings, can read the file).
QString J(const char *text) {
    return QString::fromUtf8(text).replace(QLatin1Char('\''), QLatin1Char('"'));
}

// A preferences file holding `entries` under "session_presets".
QByteArray listFile(const QStringList &entries) {
    Value list = Value::array();
    for (const QString &e : entries)
        list.push_back(e.toStdString());
    Value file = Value::object();
    file["session_presets"] = list;
    return QByteArray::fromStdString(file.dump());
}

// A preferences file holding `text` under "last_session_preset".
QByteArray lastFile(const QString &text) {
    Value file = Value::object();
    file["last_session_preset"] = text.toStdString();
    return QByteArray::fromStdString(file.dump());
}

// "name:minutes" for each preset, so a table can name a list in one text.
QString summary(const QList<SessionPreset> &presets) {
    QStringList out;
    for (const SessionPreset &p : presets)
        out << QStringLiteral("%1:%2").arg(p.name).arg(p.durationMinutes);
    return out.join(QLatin1Char(','));
}

QList<SessionPreset> fromSummary(const QString &text) {
    QList<SessionPreset> out;
    if (text.isEmpty())
        return out;
    for (const QString &item : text.split(QLatin1Char(','))) {
        const QStringList parts = item.split(QLatin1Char(':'));
        out << preset(parts.at(0), parts.at(1).toInt());
    }
    return out;
}

} // namespace

class PresetStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString prefsPath() const { return m_dir->filePath(QStringLiteral("prefs.json")); }
    // The store as the App would load it from a file someone wrote by hand.
    std::unique_ptr<Preferences> loadFile(const QByteArray &json) const {
        QFile file(prefsPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return nullptr;
        file.write(json);
        file.close();
        return Preferences::load(prefsPath());
    }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void decodesWithStrictTypes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("suppress");
        QTest::addColumn<QStringList>("apps");

        const QStringList none;
        QTest::addRow("only a name") << J("{'name':'X'}") << true << "X" << 25 << true << none;
        QTest::addRow("all four") << J("{'name':'Deep','durationMinutes':90,"
                                       "'autoSuppress':false,'focusApps':['code','firefox']}")
                                  << true << "Deep" << 90 << false
                                  << QStringList{"code", "firefox"};
        QTest::addRow("nulls take defaults")
            << J("{'name':null,'durationMinutes':null,'autoSuppress':null,'focusApps':null}")
            << true << "Untitled" << 25 << true << none;
        QTest::addRow("empty object") << "{}" << true << "Untitled" << 25 << true << none;
        QTest::addRow("unknown keys ignored")
            << J("{'name':'A','colour':'red'}") << true << "A" << 25 << true << none;
        QTest::addRow("longest length that fits")
            << J("{'durationMinutes':35791394}") << true << "Untitled" << 35791394 << true << none;
        QTest::addRow("one minute, the shortest")
            << J("{'durationMinutes':1}") << true << "Untitled" << 1 << true << none;
        QTest::addRow("zero minutes")
            << J("{'durationMinutes':0}") << false << "" << 0 << false << none;
        QTest::addRow("negative length")
            << J("{'durationMinutes':-10}") << false << "" << 0 << false << none;

        QTest::addRow("minutes as text")
            << J("{'durationMinutes':'25'}") << false << "" << 0 << false << none;
        QTest::addRow("minutes as fraction")
            << J("{'durationMinutes':25.5}") << false << "" << 0 << false << none;
        QTest::addRow("minutes written with a point")
            << J("{'durationMinutes':25.0}") << false << "" << 0 << false << none;
        QTest::addRow("seconds beyond 32 bits")
            << J("{'durationMinutes':35791395}") << false << "" << 0 << false << none;
        QTest::addRow("negative seconds beyond 32 bits")
            << J("{'durationMinutes':-35791395}") << false << "" << 0 << false << none;
        QTest::addRow("minutes beyond 64 bits")
            << J("{'durationMinutes':99999999999999999999}") << false << "" << 0 << false << none;
        QTest::addRow("switch as text")
            << J("{'autoSuppress':'true'}") << false << "" << 0 << false << none;
        QTest::addRow("switch as number")
            << J("{'autoSuppress':1}") << false << "" << 0 << false << none;
        QTest::addRow("name as number") << J("{'name':5}") << false << "" << 0 << false << none;
        QTest::addRow("apps as number")
            << J("{'focusApps':5}") << false << "" << 0 << false << none;
        QTest::addRow("apps as text")
            << J("{'focusApps':'code'}") << false << "" << 0 << false << none;
        QTest::addRow("an app that is no text")
            << J("{'focusApps':['code',3]}") << false << "" << 0 << false << none;
        QTest::addRow("a null app")
            << J("{'focusApps':[null]}") << false << "" << 0 << false << none;
        QTest::addRow("not JSON") << "{name: X" << false << "" << 0 << false << none;
        QTest::addRow("a list") << J("[{'name':'X'}]") << false << "" << 0 << false << none;
        QTest::addRow("a text") << J("'X'") << false << "" << 0 << false << none;
        QTest::addRow("empty") << "" << false << "" << 0 << false << none;
    }

    void decodesWithStrictTypes() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<SessionPreset> decoded = SessionPreset::fromJsonText(text);
        QCOMPARE(decoded.has_value(), valid);
        if (!valid)
            return;
        QTEST(decoded->name, "name");
        QTEST(decoded->durationMinutes, "minutes");
        QTEST(decoded->autoSuppress, "suppress");
        QTEST(decoded->focusApps, "apps");
    }

    void encodesInItsKeyOrderAndReadsBack() {
        const SessionPreset p =
            preset(QStringLiteral("Füße 🦊"), 50, false,
                   {QStringLiteral("code"), QStringLiteral("org.gnome.Terminal")});
        const QString expected =
            J("{'name':'Füße 🦊','durationMinutes':50,"
              "'autoSuppress':false,'focusApps':['code','org.gnome.Terminal']}");
        QCOMPARE(p.toJsonText(), expected);
        QCOMPARE(SessionPreset::fromJsonText(p.toJsonText()), std::optional<SessionPreset>(p));
    }

    void firstReadSeedsTheBuiltIns() {
        auto prefs = Preferences::load(prefsPath());
        PresetStore store(prefs.get());
        QCOMPARE(store.read(), QList<SessionPreset>());
        QVERIFY(!prefs->containsKey(kPresetsKey)); // the dialog's read does not seed

        QCOMPARE(summary(store.readOrSeed()),
                 QStringLiteral("Deep Work:90,Pomodoro:25,Reading:45"));
        const QStringList expected{
            J("{'name':'Deep Work','durationMinutes':90,'autoSuppress':true,'focusApps':[]}"),
            J("{'name':'Pomodoro','durationMinutes':25,'autoSuppress':true,'focusApps':[]}"),
            J("{'name':'Reading','durationMinutes':45,'autoSuppress':true,'focusApps':[]}")};
        QCOMPARE(prefs->getStringList(kPresetsKey).value(), expected);
    }

    void anEmptyListStaysEmptyAcrossARestart() {
        {
            auto prefs = Preferences::load(prefsPath());
            PresetStore store(prefs.get());
            QList<SessionPreset> list = store.readOrSeed();
            for (int i = int(list.size()) - 1; i >= 0; --i)
                QVERIFY(store.remove(list.at(i), i));
            QVERIFY(prefs->flush());
        }
        auto prefs = Preferences::load(prefsPath());
        PresetStore store(prefs.get());
        QCOMPARE(store.readOrSeed(), QList<SessionPreset>());
    }

    // A hand-edited file: whatever decodes loads in order, the rest is skipped, and the next
    // write keeps only what loaded.
    void aHandEditedListLoadsWhatItCan_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("loaded");

        QTest::addRow("garbage and wrong types among good entries")
            << listFile({"not json", J("{'name':5}"), "[1,2]", J("{'name':'Keep'}"),
                         J("{'durationMinutes':'25'}"), "",
                         J("{'name':'Too','durationMinutes':60}"), "null", "{}"})
            << "Keep:25,Too:60,Untitled:25";
        Value mixed = Value::object();
        mixed["session_presets"] =
            Value::array({Value(preset(QStringLiteral("Keep"), 25).toJsonText().toStdString()),
                          Value(5), Value::object(), Value(nullptr), Value(true)});
        QTest::addRow("non-text elements among good entries: the user's presets stay")
            << QByteArray::fromStdString(mixed.dump()) << "Keep:25";
        QTest::addRow("the key holds a number: absent, so the built-ins come")
            << J("{'session_presets':42}").toUtf8() << "Deep Work:90,Pomodoro:25,Reading:45";
        QTest::addRow("the whole file is garbage")
            << QByteArray("\x00\xff{{{", 5) << "Deep Work:90,Pomodoro:25,Reading:45";
        QTest::addRow("deeply nested entry")
            << listFile({QString(100000, QLatin1Char('[')), J("{'name':'After'}")}) << "After:25";
    }

    void aHandEditedListLoadsWhatItCan() {
        QFETCH(QByteArray, file);
        auto prefs = loadFile(file);
        QVERIFY(prefs);
        PresetStore store(prefs.get());
        QTEST(summary(store.readOrSeed()), "loaded");

        store.write(store.readOrSeed());
        const QStringList stored = prefs->getStringList(kPresetsKey).value();
        QCOMPARE(summary(PresetStore::decode(stored)), summary(store.read()));
        QCOMPARE(stored.size(), store.read().size());
    }

    void largeListsAndNamesLoad() {
        QStringList entries;
        for (int i = 0; i < 10000; ++i)
            entries << preset(QStringLiteral("P%1").arg(i), i % 180 + 5).toJsonText();
        const QString huge(1 << 20, QLatin1Char('n'));
        entries << preset(huge, 30).toJsonText();
        Value file = Value::object();
        Value list = Value::array();
        for (const QString &e : entries)
            list.push_back(e.toStdString());
        file["session_presets"] = list;
        auto prefs = loadFile(QByteArray::fromStdString(file.dump()));
        QVERIFY(prefs);
        PresetStore store(prefs.get());

        const QList<SessionPreset> loaded = store.readOrSeed();
        QCOMPARE(loaded.size(), 10001);
        QCOMPARE(loaded.at(9999).name, QStringLiteral("P9999"));
        QCOMPARE(loaded.last().name.size(), huge.size());

        // Views get a short label for the long name, and the delete dialog names it the same.
        const QString label = PresetListModel::label(loaded.last().name);
        QCOMPARE(label.size(), PresetListModel::kLabelMaxChars + 1);
        QVERIFY(label.endsWith(QChar(0x2026)));

        QVERIFY(store.remove(loaded.last(), 10000));
        QCOMPARE(store.read().size(), 10000);
    }

    void labelsKeepSurrogatePairsWhole() {
        // 119 letters, then an emoji straddling the cut.
        const QString name = QString(119, QLatin1Char('a')) + QStringLiteral("🦊🦊");
        const QString label = PresetListModel::label(name);
        QCOMPARE(label, QString(119, QLatin1Char('a')) + QChar(0x2026));
        QCOMPARE(PresetListModel::label(QStringLiteral("Short")), QStringLiteral("Short"));
    }

    void lastUsedDecodesWithTheSameRules_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("minutes"); // -1: none

        QTest::addRow("absent") << QByteArray("{}") << -1;
        QTest::addRow("valid") << lastFile(J("{'durationMinutes':45}")) << 45;
        QTest::addRow("minutes as text") << lastFile(J("{'durationMinutes':'45'}")) << -1;
        QTest::addRow("not JSON") << J("{'last_session_preset':'45 minutes'}").toUtf8() << -1;
        QTest::addRow("not an object") << J("{'last_session_preset':'[45]'}").toUtf8() << -1;
        QTest::addRow("stored as a number") << J("{'last_session_preset':45}").toUtf8() << -1;
        QTest::addRow("apps with a number") << lastFile(J("{'focusApps':['a',1]}")) << -1;
    }

    void lastUsedDecodesWithTheSameRules() {
        QFETCH(QByteArray, file);
        QFETCH(int, minutes);
        auto prefs = loadFile(file);
        QVERIFY(prefs);
        const std::optional<SessionPreset> last = PresetStore(prefs.get()).lastUsed();
        QCOMPARE(last.has_value(), minutes >= 0);
        if (last)
            QCOMPARE(last->durationMinutes, minutes);
    }

    void replaceNamedTakesTheFirstOfThatName_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("oldName");
        QTest::addColumn<QString>("after");

        QTest::addRow("in place") << "A:25,B:50,C:90"
                                  << "B"
                                  << "A:25,New:30,C:90";
        QTest::addRow("the first of two") << "B:10,A:25,B:50"
                                          << "B"
                                          << "New:30,A:25,B:50";
        QTest::addRow("gone meanwhile: appended") << "A:25,C:90"
                                                  << "B"
                                                  << "A:25,C:90,New:30";
    }

    void replaceNamedTakesTheFirstOfThatName() {
        QFETCH(QString, stored);
        QFETCH(QString, oldName);
        auto prefs = Preferences::load(prefsPath());
        PresetStore store(prefs.get());
        store.write(fromSummary(stored));
        store.replaceNamed(oldName, preset(QStringLiteral("New"), 30));
        QTEST(summary(store.read()), "after");
    }

    // The confirmation names one preset; the stored list may have changed since the card's
    // position was taken.
    void removesOnlyTheConfirmedPreset_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("confirmed");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QString>("after");

        QTest::addRow("at its position") << "A:25,B:50,C:90"
                                         << "B:50" << 1 << true << "A:25,C:90";
        QTest::addRow("a twin earlier: the one at the position goes")
            << "B:50,A:25,B:50"
            << "B:50" << 2 << true << "B:50,A:25";
        QTest::addRow("moved up: found by match") << "B:50,C:90"
                                                  << "B:50" << 1 << true << "C:90";
        QTest::addRow("position gone: found by match") << "A:25,B:50"
                                                       << "B:50" << 5 << true << "A:25";
        QTest::addRow("negative position: found by match") << "A:25,B:50"
                                                           << "A:25" << -1 << true << "B:50";
        QTest::addRow("another preset at the position, none matches")
            << "A:25,C:90"
            << "B:50" << 1 << false << "A:25,C:90";
        QTest::addRow("same name, edited meanwhile") << "A:25,B:55"
                                                     << "B:50" << 1 << false << "A:25,B:55";
        QTest::addRow("empty list") << ""
                                    << "A:25" << 0 << false << "";
    }

    void removesOnlyTheConfirmedPreset() {
        QFETCH(QString, stored);
        QFETCH(QString, confirmed);
        QFETCH(int, position);
        auto prefs = Preferences::load(prefsPath());
        PresetStore store(prefs.get());
        prefs->setStringList(kPresetsKey, PresetStore::encode(fromSummary(stored)));
        QTEST(store.remove(fromSummary(confirmed).first(), position), "removed");
        QTEST(summary(store.read()), "after");
    }

    void cardColoursFollowThePosition_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("colour");
        QTest::addRow("first") << 0 << "#ff2e7d32";
        QTest::addRow("second") << 1 << "#ffe65100";
        QTest::addRow("eighth") << 7 << "#ffff6f00";
        QTest::addRow("ninth wraps") << 8 << "#ff2e7d32";
        QTest::addRow("tenth") << 9 << "#ffe65100";
    }

    void cardColoursFollowThePosition() {
        QFETCH(int, index);
        QTEST(PresetListModel::cardColor(index).name(QColor::HexArgb), "colour");
    }

    void iconGrid_data() {
        QTest::addColumn<int>("apps");
        QTest::addColumn<PresetIconGrid>("grid");
        auto grid = [](int shown, int columns, int rows, int side, int gap) {
            PresetIconGrid g;
            g.shown = shown;
            g.columns = columns;
            g.rows = rows;
            g.iconSide = side;
            g.gap = gap;
            return g;
        };
        QTest::addRow("none") << 0 << grid(0, 2, 0, 22, 6);
        QTest::addRow("one") << 1 << grid(1, 2, 1, 22, 6);
        QTest::addRow("four: two rows of two") << 4 << grid(4, 2, 2, 22, 6);
        QTest::addRow("five: three columns") << 5 << grid(5, 3, 2, 18, 4);
        QTest::addRow("twelve: nine in three rows") << 12 << grid(9, 3, 3, 18, 4);
    }

    void iconGrid() {
        QFETCH(int, apps);
        QFETCH(PresetIconGrid, grid);
        QCOMPARE(PresetIconGrid::forApps(apps), grid);
    }
};

QTEST_GUILESS_MAIN(PresetStoreTest)
#include "PresetStoreTest.moc"
