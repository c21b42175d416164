#include "LogCapture.h"

#include "core/state/SettableText.h"
#include "core/wallpaper/ScriptedWallpaperPlayer.h"
#include "core/wallpaper/VideoBackgroundController.h"
#include "core/wallpaper/WallpaperPlayerFactory.h"

#include <QtTest>

#include <memory>

using namespace pelto;
using namespace pelto::wallpaper;

namespace {

const QString kAbstract = QStringLiteral("assets/videos/abstract_animation.mp4");
const QString kSnowfall = QStringLiteral("assets/videos/snowfall.mp4");
const QString kStarSpace = QStringLiteral("assets/videos/wallpaper_default.mp4");
const QStringList kStarted = {"initialize", "setLooping(true)", "setVolume(0)", "play"};

} // namespace

// The three variants of the video background: which player each makes when, what it does with
// the old one, and what a late or failed load leaves behind. Players are scripted.
class VideoBackgroundControllerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstLoadPlaysTheSelectedKey_data();
    void firstLoadPlaysTheSelectedKey();
    void readyOnlyOnceStarted_data();
    void readyOnlyOnceStarted();

    void frameEmptiesAtOnceAndShowsTheNewVideoWhenPlaying();
    void frameIgnoresTheKeyItAlreadyPlays();
    void frameCreatesTheNextPlayerOnlyAfterTheOldIsDisposed();
    void frameKeepsOnePlayerWhenKeysChangeDuringDisposal();
    void frameLogsAFailedLoadAndStaysEmpty_data();
    void frameLogsAFailedLoadAndStaysEmpty();
    void frameDisposedWhileInitialisingLeavesNoPlayer();
    void frameDoesNotReportAPlayerItReplaced();

    void signInReloadsOnlyForAnotherKey();
    void signInDoesNotFollowTheSelectionByItself();
    void onboardingRestartsOnEveryEnvironmentChange();
    void lateInitialisationOfASupersededPlayerIsIgnored();
    void failedInitialisationLeavesSignInEmptyWithoutALogLine();

    void playersDrawIntoTheViewsSink();

    void suspensionPausesAndResumesThePlayer_data();
    void suspensionPausesAndResumesThePlayer();
    void startAfterFrameWaitsForAWindow();

private:
    std::unique_ptr<VideoBackgroundController> makeController(const QString &variant);
    // A frame variant that has started its first wallpaper and waited for it to play.
    std::unique_ptr<VideoBackgroundController> makePlayingFrame();
    ScriptedWallpaperPlayer *player(int index) const { return m_players->made().value(index); }

    std::unique_ptr<ScriptedWallpaperPlayers> m_players;
    std::unique_ptr<WallpaperPlayerFactory> m_factory;
    std::unique_ptr<state::SettableText> m_selection;
};

void VideoBackgroundControllerTest::init() {
    m_players = std::make_unique<ScriptedWallpaperPlayers>();
    m_factory = std::make_unique<WallpaperPlayerFactory>(m_players->factory());
    m_selection = std::make_unique<state::SettableText>(QStringLiteral("abstract"));
}

void VideoBackgroundControllerTest::cleanup() {
    // Every test ends with its controllers gone, so no player may be left once the event loop
    // has deleted what they let go.
    QTRY_COMPARE(m_players->alive(), 0);
    m_factory.reset();
    m_players.reset();
}

std::unique_ptr<VideoBackgroundController>
VideoBackgroundControllerTest::makeController(const QString &variant) {
    auto controller = std::make_unique<VideoBackgroundController>();
    controller->setVariantName(variant);
    controller->setSelection(m_selection.get());
    controller->setPlayerFactory(m_factory.get());
    return controller;
}

std::unique_ptr<VideoBackgroundController> VideoBackgroundControllerTest::makePlayingFrame() {
    auto controller = makeController(QStringLiteral("frame"));
    controller->start();
    player(0)->completeInitialization();
    // The caller checks that it got there.
    (void)QTest::qWaitFor([&controller] { return controller->ready(); }, 5000);
    return controller;
}

void VideoBackgroundControllerTest::firstLoadPlaysTheSelectedKey_data() {
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("asset");
    for (const char *variant : {"frame", "signIn", "onboarding"}) {
        // "abstract" is what a first run selects.
        QTest::addRow("%s, first run", variant) << variant << "abstract" << kAbstract;
        QTest::addRow("%s, unknown key", variant) << variant << "aurora" << kStarSpace;
        QTest::addRow("%s, empty key", variant) << variant << "" << kStarSpace;
        QTest::addRow("%s, snowfall", variant) << variant << "snowfall" << kSnowfall;
    }
}

void VideoBackgroundControllerTest::firstLoadPlaysTheSelectedKey() {
    QFETCH(QString, variant);
    QFETCH(QString, key);
    QFETCH(QString, asset);
    m_selection->setValue(key);
    auto controller = makeController(variant);
    QVERIFY(!controller->player());
    controller->start();
    QCOMPARE(m_players->made().size(), 1);
    QCOMPARE(controller->player(), player(0));
    QCOMPARE(player(0)->assetPath(), asset);

    player(0)->completeInitialization();
    QTRY_VERIFY(controller->ready());
    QCOMPARE(player(0)->calls(), kStarted);
    QCOMPARE(controller->naturalSize(), QSize(960, 540));
    QCOMPARE(controller->lastKey(), std::optional<QString>(key));

    // Starting again changes nothing.
    controller->start();
    QCOMPARE(m_players->made().size(), 1);
}

void VideoBackgroundControllerTest::readyOnlyOnceStarted_data() {
    QTest::addColumn<QString>("variant");
    QTest::addRow("frame") << "frame";
    QTest::addRow("signIn") << "signIn";
    QTest::addRow("onboarding") << "onboarding";
}

void VideoBackgroundControllerTest::readyOnlyOnceStarted() {
    QFETCH(QString, variant);
    auto controller = makeController(variant);
    QSignalSpy ready(controller.get(), &VideoBackgroundController::readyChanged);
    controller->start();
    QVERIFY(!controller->ready());
    QVERIFY(player(0)->initializing());
    QVERIFY(ready.isEmpty());
    player(0)->completeInitialization();
    QTRY_COMPARE(ready.size(), 1);
    QVERIFY(controller->ready());
}

void VideoBackgroundControllerTest::frameEmptiesAtOnceAndShowsTheNewVideoWhenPlaying() {
    auto controller = makePlayingFrame();
    QVERIFY(controller->ready());

    m_selection->setValue(QStringLiteral("snowfall"));
    // At once: nothing drawn, the old player disposed.
    QVERIFY(!controller->ready());
    QCOMPARE(player(0)->calls().last(), QStringLiteral("dispose"));
    QTRY_COMPARE(m_players->made().size(), 2);
    QCOMPARE(player(1)->assetPath(), kSnowfall);
    QCOMPARE(controller->player(), player(1));
    QVERIFY(!controller->ready());

    player(1)->completeInitialization();
    QTRY_VERIFY(controller->ready());
    QCOMPARE(player(1)->calls(), kStarted);
}

void VideoBackgroundControllerTest::frameIgnoresTheKeyItAlreadyPlays() {
    auto controller = makePlayingFrame();
    QVERIFY(controller->ready());

    // The picker stores the key the frame already plays; the value announces itself anyway.
    emit m_selection->changed();
    QCoreApplication::processEvents();
    QCOMPARE(m_players->made().size(), 1);
    QVERIFY(controller->ready());
    QCOMPARE(player(0)->calls(), kStarted);
}

void VideoBackgroundControllerTest::frameCreatesTheNextPlayerOnlyAfterTheOldIsDisposed() {
    auto controller = makePlayingFrame();
    QVERIFY(controller->ready());
    player(0)->holdDisposal();

    m_selection->setValue(QStringLiteral("snowfall"));
    QCoreApplication::processEvents();
    QVERIFY(player(0)->disposing());
    QCOMPARE(m_players->made().size(), 1);
    QVERIFY(!controller->player());

    player(0)->completeDisposal();
    QTRY_COMPARE(m_players->made().size(), 2);
    QCOMPARE(player(1)->assetPath(), kSnowfall);
    QVERIFY(player(1)->initializing());
}

void VideoBackgroundControllerTest::frameKeepsOnePlayerWhenKeysChangeDuringDisposal() {
    auto controller = makePlayingFrame();
    QVERIFY(controller->ready());
    player(0)->holdDisposal();

    m_selection->setValue(QStringLiteral("snowfall"));
    m_selection->setValue(QStringLiteral("none"));
    QTRY_COMPARE(m_players->made().size(), 2);
    QCOMPARE(player(1)->assetPath(), kStarSpace);

    // The load that waited for the disposal has been overtaken and makes no player of its own.
    player(0)->completeDisposal();
    QTRY_COMPARE(m_players->alive(), 1);
    QCOMPARE(m_players->made().size(), 2);
    QCOMPARE(controller->player(), player(1));
    player(1)->completeInitialization();
    QTRY_VERIFY(controller->ready());
}

void VideoBackgroundControllerTest::frameLogsAFailedLoadAndStaysEmpty_data() {
    QTest::addColumn<bool>("failPlay");
    QTest::addRow("initialisation fails") << false;
    QTest::addRow("playing fails") << true;
}

void VideoBackgroundControllerTest::frameLogsAFailedLoadAndStaysEmpty() {
    QFETCH(bool, failPlay);
    testing::LogCapture log;
    m_selection->setValue(QStringLiteral("snowfall"));
    auto controller = makeController(QStringLiteral("frame"));
    controller->start();
    if (failPlay) {
        player(0)->failPlay(QStringLiteral("no decoder"));
        player(0)->completeInitialization();
    } else {
        player(0)->failInitialization(QStringLiteral("no decoder"));
    }
    QTRY_COMPARE(log.lines(),
                 QStringList{QStringLiteral("[VideoBg] failed to load \"snowfall\": no decoder")});
    QVERIFY(!controller->ready());

    // The next change of key tries again.
    m_selection->setValue(QStringLiteral("abstract"));
    QTRY_COMPARE(m_players->made().size(), 2);
    player(1)->completeInitialization();
    QTRY_VERIFY(controller->ready());
    QCOMPARE(log.lines().size(), 1);
}

void VideoBackgroundControllerTest::frameDisposedWhileInitialisingLeavesNoPlayer() {
    testing::LogCapture log;
    auto controller = makeController(QStringLiteral("frame"));
    controller->start();
    QPointer<ScriptedWallpaperPlayer> initialising = player(0);
    QVERIFY(initialising->initializing());

    controller.reset();
    QTRY_VERIFY(!initialising);
    QCOMPARE(m_players->alive(), 0);
    QVERIFY(log.lines().isEmpty());
}

void VideoBackgroundControllerTest::frameDoesNotReportAPlayerItReplaced() {
    testing::LogCapture log;
    auto controller = makeController(QStringLiteral("frame"));
    controller->start();
    // Replaced while loading: its disposal ends the load with an error nobody needs to hear.
    m_selection->setValue(QStringLiteral("snowfall"));
    QTRY_COMPARE(m_players->made().size(), 2);
    QCOMPARE(player(0)->calls(), (QStringList{"initialize", "dispose"}));
    player(1)->completeInitialization();
    QTRY_VERIFY(controller->ready());
    QVERIFY(log.lines().isEmpty());
}

void VideoBackgroundControllerTest::signInReloadsOnlyForAnotherKey() {
    auto controller = makeController(QStringLiteral("signIn"));
    controller->start();
    player(0)->completeInitialization();
    QTRY_VERIFY(controller->ready());

    controller->environmentChanged();
    QCOMPARE(m_players->made().size(), 1);
    QVERIFY(controller->ready());

    m_selection->setValue(QStringLiteral("snowfall"));
    player(0)->holdDisposal();
    controller->environmentChanged();
    // The new player comes at once; the old one's disposal is not waited for.
    QCOMPARE(m_players->made().size(), 2);
    QVERIFY(player(0)->disposing());
    QCOMPARE(controller->player(), player(1));
    QCOMPARE(player(1)->assetPath(), kSnowfall);
    QVERIFY(!controller->ready());
    player(1)->completeInitialization();
    QTRY_VERIFY(controller->ready());
    player(0)->completeDisposal();
}

void VideoBackgroundControllerTest::signInDoesNotFollowTheSelectionByItself() {
    auto controller = makeController(QStringLiteral("signIn"));
    controller->start();
    player(0)->completeInitialization();
    QTRY_VERIFY(controller->ready());
    m_selection->setValue(QStringLiteral("snowfall"));
    QCoreApplication::processEvents();
    QCOMPARE(m_players->made().size(), 1);
    QVERIFY(controller->ready());
}

void VideoBackgroundControllerTest::onboardingRestartsOnEveryEnvironmentChange() {
    auto controller = makeController(QStringLiteral("onboarding"));
    controller->start();
    player(0)->completeInitialization();
    QTRY_VERIFY(controller->ready());

    controller->environmentChanged();
    QCOMPARE(m_players->made().size(), 2);
    QCOMPARE(player(1)->assetPath(), kAbstract);
    QCOMPARE(player(0)->calls().last(), QStringLiteral("dispose"));
    QVERIFY(!controller->ready());
    player(1)->completeInitialization();
    QTRY_VERIFY(controller->ready());
}

void VideoBackgroundControllerTest::lateInitialisationOfASupersededPlayerIsIgnored() {
    auto controller = makeController(QStringLiteral("signIn"));
    controller->start();
    QPointer<ScriptedWallpaperPlayer> first = player(0);
    first->keepLoadingWhenDisposed();
    m_selection->setValue(QStringLiteral("snowfall"));
    controller->environmentChanged();
    QCOMPARE(m_players->made().size(), 2);

    // The first player's load ends after the page moved on: neither played nor marked ready.
    first->completeInitialization();
    QCoreApplication::processEvents();
    QVERIFY(!controller->ready());
    if (first)
        QCOMPARE(first->calls(), (QStringList{"initialize", "dispose"}));

    player(1)->completeInitialization();
    QTRY_VERIFY(controller->ready());
    QCOMPARE(player(1)->calls(), kStarted);
}

void VideoBackgroundControllerTest::failedInitialisationLeavesSignInEmptyWithoutALogLine() {
    testing::LogCapture log;
    auto controller = makeController(QStringLiteral("signIn"));
    controller->start();
    player(0)->failInitialization(QStringLiteral("no decoder"));
    QCoreApplication::processEvents();
    QVERIFY(!controller->ready());
    QCOMPARE(player(0)->calls(), QStringList{"initialize"});
    QVERIFY(log.lines().isEmpty());
}

void VideoBackgroundControllerTest::playersDrawIntoTheViewsSink() {
    QObject sink;
    auto controller = makeController(QStringLiteral("frame"));
    controller->setVideoSink(&sink);
    controller->start();
    QCOMPARE(player(0)->sink(), &sink);

    QObject otherSink;
    controller->setVideoSink(&otherSink);
    QCOMPARE(player(0)->sink(), &otherSink);

    // A player on its way out lets go of the view's sink.
    m_selection->setValue(QStringLiteral("snowfall"));
    QCOMPARE(player(0)->sink(), nullptr);
    QTRY_COMPARE(m_players->made().size(), 2);
    QCOMPARE(player(1)->sink(), &otherSink);
    controller.reset();
}

void VideoBackgroundControllerTest::suspensionPausesAndResumesThePlayer_data() {
    QTest::addColumn<QString>("variant");
    QTest::addColumn<bool>("suspendWhileLoading");
    QTest::addColumn<QStringList>("callsWhileSuspended");
    const QStringList loadedHidden = {"initialize", "setLooping(true)", "setVolume(0)"};
    for (const char *variant : {"frame", "signIn", "onboarding"}) {
        QTest::addRow("%s, hidden while playing", variant)
            << variant << false << (QStringList(kStarted) << "pause");
        // Nothing is decoded for a window nobody has seen yet.
        QTest::addRow("%s, hidden while loading", variant) << variant << true << loadedHidden;
    }
}

void VideoBackgroundControllerTest::suspensionPausesAndResumesThePlayer() {
    QFETCH(QString, variant);
    QFETCH(bool, suspendWhileLoading);
    QFETCH(QStringList, callsWhileSuspended);
    auto controller = makeController(variant);
    controller->start();
    QVERIFY(player(0));
    if (suspendWhileLoading)
        controller->setSuspended(true);
    player(0)->completeInitialization();
    QTRY_VERIFY(controller->ready());
    if (!suspendWhileLoading)
        controller->setSuspended(true);
    QTRY_COMPARE(player(0)->calls(), callsWhileSuspended);
    // Hiding again changes nothing.
    controller->setSuspended(true);
    QCOMPARE(player(0)->calls(), callsWhileSuspended);

    controller->setSuspended(false);
    QTRY_COMPARE(player(0)->calls(), QStringList(callsWhileSuspended) << "play");
    QVERIFY(controller->ready());
    QCOMPARE(m_players->made().size(), 1);
}

void VideoBackgroundControllerTest::startAfterFrameWaitsForAWindow() {
    // An item asks before it is placed in a window; starting then would start the media
    // framework ahead of the window's first frame.
    auto controller = makeController(QStringLiteral("frame"));
    controller->startAfterFrame(nullptr);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QVERIFY(m_players->made().isEmpty());
    QVERIFY(!controller->player());
}

QTEST_MAIN(VideoBackgroundControllerTest)

#include "VideoBackgroundControllerTest.moc"
