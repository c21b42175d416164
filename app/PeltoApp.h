#pragma once

#include <pelto/Host.h>

class QQmlEngine;

namespace pelto::app {

// Makes the App's QML module importable in an engine that the App did not create (the host's
// main view, a test runner). Linking against the library is enough to register the module's
// types and resources; the engine still needs the resource import path.
void prepareEngine(QQmlEngine *engine);

// The resource URL of the root component that the main view shows.
inline constexpr auto kRootUrl = "qrc:/qt/qml/Pelto/qml/OstrelApp.qml";

} // namespace pelto::app
