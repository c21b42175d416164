#include <GraphicsDriverPin.h>
#include <PeltoApp.h>

#include <QQmlEngine>
#include <QtQuickTest>

// Makes the App's module importable in every test case's engine.
class Setup : public QObject {
    Q_OBJECT
public:
    // The xcb run renders through Mesa; see pinGraphicsDriver().
    Setup() { pelto::testsupport::pinGraphicsDriver(); }

public slots:
    void qmlEngineAvailable(QQmlEngine *engine) { pelto::app::prepareEngine(engine); }
};

QUICK_TEST_MAIN_WITH_SETUP(pelto_app, Setup)

#include "QmlTestMain.moc"
