#include "core/di/AppRegistry.h"

#include "core/platform/Clock.h"
#include "core/services/greeting/GreetingService.h"
#include "features/report/ReportController.h"

#include <QQmlEngine>

namespace pelto::di {

// The daily report screen: a controller per shown screen, so that leaving the screen and coming
// back starts again at today, and the greeting line above its title.

report::ReportController *AppRegistry::createReportController(QObject *owner) {
    report::ReportController::Dependencies dependencies;
    dependencies.sessions = reportSessionsProvider();
    dependencies.goal = dailyGoalMinutesProvider();
    dependencies.bridge = agentBridgeServiceProvider();
    dependencies.clock = m_clock;
    auto *controller = new report::ReportController(dependencies, owner ? owner : this);
    // The screen that asked owns it (as its parent); the QML garbage collector must not.
    QQmlEngine::setObjectOwnership(controller, QQmlEngine::CppOwnership);
    return controller;
}

QString AppRegistry::journeyGreeting() {
    return greetingServiceProvider()->journeyGreeting();
}

} // namespace pelto::di
