// Precompiled once for libpelto_app and once for the tests that link it: the Qt, QCoro, JSON and
// standard headers that nearly every translation unit reads through the App's own headers.
// Only headers whose text no per-target definition changes belong here (QtTest reads the test's
// folder names, so it stays out): CMake passes -Winvalid-pch, so a mismatch fails the build.

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QtQmlIntegration>

#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
