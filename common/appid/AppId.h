#pragma once

#include "appid/DesktopEntryIndex.h"

#include <optional>
#include <string>

// The Linux stand-in for a bundle identifier: which application a window belongs to.
namespace pelto::appid {

// What a window says about its application. An empty text counts as absent.
struct WindowIdentity {
    std::optional<std::string> gtkApplicationId; // _GTK_APPLICATION_ID
    std::optional<std::string> wmClassInstance;  // WM_CLASS, first string (res_name)
    std::optional<std::string> wmClassClass;     // WM_CLASS, second string (res_class)
};

// The application id of a window, in this order: its _GTK_APPLICATION_ID; the id of the desktop
// file whose StartupWMClass equals the WM_CLASS class or instance (case-insensitive); the id of
// the desktop file named like the WM_CLASS instance or class (lower-cased); the WM_CLASS class
// itself. None for a window without WM_CLASS.
std::optional<std::string> resolveApplicationId(const WindowIdentity &window,
                                                const DesktopEntryIndex &index);

// The name to show for the window's application: the matched desktop file's Name, else the
// WM_CLASS class. None for a window with neither.
std::optional<std::string> displayName(const WindowIdentity &window,
                                       const DesktopEntryIndex &index);

} // namespace pelto::appid
