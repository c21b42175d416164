#include "HostProcess.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QQuickItem>
#include <QTextStream>
#include <QTimer>

namespace {

// --exit-when-shown: quit with status 0 once the App's root item is shown in the main window,
// printing its object name. Used by packaging checks and tests to prove the App loads.
void exitWhenShown(HostProcess &host)
{
    QQuickView *view = host.mainView();
    auto check = [view] {
        if (view->status() == QQuickView::Ready && view->rootObject() && view->isExposed()) {
            QTextStream(stdout) << "pelto: root shown: " << view->rootObject()->objectName()
                                << Qt::endl;
            QCoreApplication::exit(0);
        }
    };
    QObject::connect(view, &QQuickView::statusChanged, view, check);
    QObject::connect(view, &QWindow::visibleChanged, view, check);
    QObject::connect(view, &QQuickWindow::frameSwapped, view, check);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication::setOrganizationName(QStringLiteral("quillfen"));
    QApplication::setApplicationName(QStringLiteral("Pelto"));
    QApplication::setDesktopFileName(QStringLiteral("org.quillfen.pelto"));
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption exitWhenShownOption(QStringLiteral("exit-when-shown"),
                                           QStringLiteral("Quit once the App's root is shown."));
    parser.addOption(exitWhenShownOption);
    parser.addPositionalArgument(QStringLiteral("url"), QStringLiteral("A login-callback link."));
    parser.process(app);

    HostProcess host;
    QObject::connect(&host, &HostProcess::failed, &app, [] { QCoreApplication::exit(1); });
    if (parser.isSet(exitWhenShownOption))
        exitWhenShown(host);

    host.mainView()->show();
    pelto_app_start(&host);
    if (host.hasFailed())
        return 1;
    return app.exec();
}
