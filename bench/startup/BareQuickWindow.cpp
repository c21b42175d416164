// The yardstick for the App's start-up: the least a Qt Quick program does to show a window, one
// QQuickView holding one Rectangle, the size of the App's main window. Writes the moment of its
// first frame as the App does under PELTO_TRACE_FRAMES ("pelto: first frame of bare at <ms> ms",
// CLOCK_MONOTONIC), then runs until it is ended.
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include <time.h>

#include <atomic>
#include <cstdio>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QQuickView view;
    view.setTitle(QStringLiteral("Bare"));
    view.setColor(QColor(0x0B, 0x0B, 0x0F));
    view.resize(1200, 780);
    view.setResizeMode(QQuickView::SizeRootObjectToView);

    auto *component = new QQmlComponent(view.engine(), &view);
    component->setData("import QtQuick\nRectangle { color: \"#17131E\" }\n", QUrl());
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
