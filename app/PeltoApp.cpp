#include "PeltoApp.h"

#include <QDebug>
#include <QQmlEngine>
#include <QQuickView>

namespace pelto::app {

void prepareEngine(QQmlEngine *engine)
{
    // Qt 6.4 does not put the resource root on the import path by itself.
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

} // namespace pelto::app

extern "C" Q_DECL_EXPORT void pelto_app_start(pelto::Host *host)
{
    QQuickView *view = host->mainView();
    if (!view) {
        host->startFailed(QStringLiteral("the host has no main view"));
        return;
    }
    pelto::app::prepareEngine(view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(QUrl(QString::fromLatin1(pelto::app::kRootUrl)));
    if (view->status() == QQuickView::Error) {
        QStringList errors;
        for (const auto &e : view->errors())
            errors << e.toString();
        host->startFailed(errors.join(QLatin1Char('\n')));
    }
}
