#pragma once

#include <algorithm>
#include <array>
#include <string_view>

// Exact application ids that the system compares against. Every such list lives here, so a
// Linux id for an application is written down once.
namespace pelto::appid {

// The desktop-file id under which the host installs and announces itself.
inline constexpr std::string_view kPeltoAppId = "org.quillfen.pelto";

// The six web browsers recognised by id.
inline constexpr std::array<std::string_view, 6> kBrowserIds = {
    "firefox", "firefox-esr", "chromium", "google-chrome", "microsoft-edge", "brave-browser",
};

// The desktop's own web browser.
inline constexpr std::string_view kSystemBrowserId = "org.gnome.Epiphany";

inline constexpr bool isKnownBrowser(std::string_view appId) {
    return std::find(kBrowserIds.begin(), kBrowserIds.end(), appId) != kBrowserIds.end() ||
           appId == kSystemBrowserId;
}

} // namespace pelto::appid
