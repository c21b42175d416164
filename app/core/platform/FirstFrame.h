#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

class QQuickWindow;

namespace pelto::platform {

// Runs `work` once on `context`'s thread after `window` has drawn its first frame: for work the
// first picture does not need, which would otherwise hold the UI thread while the window waits
// for it. With `atLatest`, it runs after that long if no frame comes first (a window minimised
// at start draws none). Nothing runs once `context` is gone.
void afterFirstFrame(QQuickWindow *window, QObject *context, std::function<void()> work,
                     std::optional<std::chrono::milliseconds> atLatest = std::nullopt);

} // namespace pelto::platform
