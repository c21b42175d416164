// The yardsticks for what the App costs on a desktop all day: the least a Qt Quick program does
// to show the same thing without the App's pages, glass or wallpaper, in a window the size of the
// App's main window. With no mode it is also the start-up bench's bare window.
//
//   desktop_baseline idle          one Rectangle, nothing changes
//   desktop_baseline text          a time text that changes once a second
//   desktop_baseline roll          the same time, its changed digits rolling in for 300 ms
//   desktop_baseline video FILE    FILE played full-window, looping and muted
//
// Writes the moment of its first frame as the App does under PELTO_TRACE_FRAMES ("pelto: first
// frame of bare at <ms> ms", CLOCK_MONOTONIC), then runs until it is ended.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QUrl>

#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

constexpr auto kIdle = R"(import QtQuick
Rectangle { color: "#17131E" }
)";

// The time advances one second each second, like a session's elapsed time.
constexpr auto kText = R"(import QtQuick
Rectangle {
    color: "#17131E"
    property int seconds: 750
    Timer { interval: 1000; repeat: true; running: true; onTriggered: parent.seconds += 1 }
    Text {
        anchors.centerIn: parent
        text: String(Math.floor(parent.seconds / 60)).padStart(2, "0") + ":"
              + String(parent.seconds % 60).padStart(2, "0")
        font.pixelSize: 56
        font.weight: Font.Bold
        color: "white"
    }
}
)";

// Each position of "MM:SS" rolls its old digit up and out and the new one in, 300 ms, out-cubic,
// at whatever rate the render loop runs.
constexpr auto kRoll = R"(import QtQuick
Rectangle {
    id: page
    color: "#17131E"
    property int seconds: 750
    readonly property string time: String(Math.floor(seconds / 60)).padStart(2, "0") + ":"
                                   + String(seconds % 60).padStart(2, "0")
    Timer { interval: 1000; repeat: true; running: true; onTriggered: page.seconds += 1 }
    Row {
        anchors.centerIn: parent
        Repeater {
            model: 5
            delegate: Item {
                id: position
                required property int index
                readonly property string character: page.time.charAt(index)
                property string previous: character
                property real t: 1
                width: index === 2 ? 20 : 36
                height: 62
                clip: true
                onCharacterChanged: { roll.stop(); t = 0; roll.start() }
                NumberAnimation {
                    id: roll
                    target: position; property: "t"; from: 0; to: 1; duration: 300
                    easing.type: Easing.OutCubic
                    onStopped: position.previous = position.character
                }
                Text {
                    visible: position.t < 1
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: -parent.height * position.t
                    text: position.previous
                    font.pixelSize: 56; font.weight: Font.Bold; color: "white"
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: parent.height * (1 - position.t)
                    text: position.character
                    font.pixelSize: 56; font.weight: Font.Bold; color: "white"
                }
            }
        }
    }
}
)";

constexpr auto kVideo = R"(import QtQuick
import QtMultimedia
Rectangle {
    color: "#17131E"
    MediaPlayer {
        id: player
        source: videoFile
        loops: MediaPlayer.Infinite
        videoOutput: output
        Component.onCompleted: play()
    }
    VideoOutput {
        id: output
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectCrop
    }
}
)";

} // namespace

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    const char *mode = argc > 1 ? argv[1] : "idle";
    const char *source = kIdle;
    if (std::strcmp(mode, "text") == 0) {
        source = kText;
    } else if (std::strcmp(mode, "roll") == 0) {
        source = kRoll;
    } else if (std::strcmp(mode, "video") == 0) {
        if (argc < 3) {
            std::fprintf(stderr, "usage: %s video FILE\n", argv[0]);
            return 2;
        }
        source = kVideo;
    } else if (std::strcmp(mode, "idle") != 0) {
        std::fprintf(stderr, "usage: %s idle|text|roll|video FILE\n", argv[0]);
        return 2;
    }

    QQuickView view;
    view.setTitle(QStringLiteral("Bare"));
    view.setColor(QColor(0x0B, 0x0B, 0x0F));
    view.resize(1200, 780);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    if (argc > 2)
        view.rootContext()->setContextProperty(
            QStringLiteral("videoFile"), QUrl::fromLocalFile(QString::fromLocal8Bit(argv[2])));

    auto *component = new QQmlComponent(view.engine(), &view);
    component->setData(source, QUrl());
    QObject *root = component->create();
    if (!root) {
        std::fprintf(stderr, "bare: %s\n", qPrintable(component->errorString()));
        return 1;
    }
    view.setContent(QUrl(), component, root);

    std::atomic<bool> logged{false};
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&logged] {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (logged.exchange(true))
                return;
            const double ms =
                static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
            std::printf("pelto: first frame of bare at %.3f ms\n", ms);
            std::fflush(stdout);
        },
        Qt::DirectConnection);
    view.show();
    return app.exec();
}
