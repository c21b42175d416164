#pragma once

#include <QString>

// The desktop files through which the desktop knows the host: its application entry (with the
// window class that maps its windows to org.quillfen.pelto and the login-callback URL scheme),
// the user's default handler for that scheme, and the login item. Stateless; every path follows
// the XDG variables as they are at the call. UI thread.
class DesktopIntegration {
public:
    static constexpr auto kDesktopId = "org.quillfen.pelto";
    static constexpr auto kUrlScheme = "org.quillfen.pelto";
    // The WM_CLASS class Qt gives the host's windows: the application name.
    static constexpr auto kWindowClass = "Pelto";

    // $XDG_DATA_HOME/applications/org.quillfen.pelto.desktop
    static QString applicationEntryPath();
    // $XDG_CONFIG_HOME/autostart/org.quillfen.pelto.desktop
    static QString autostartEntryPath();
    // $XDG_CONFIG_HOME/mimeapps.list
    static QString mimeAppsPath();

    // Writes the application entry for `program` (rewritten only when its text changes) and
    // makes it the user's handler of the URL scheme. Returns an error text, empty on success.
    static QString installApplicationEntry(const QString &program);

    // Adds or removes the login item that starts `program`. Returns an error text, empty on
    // success; removing a missing item succeeds.
    static QString setLaunchAtLogin(bool enabled, const QString &program);

    // `program` as the Exec key's first argument: quoted and escaped as the desktop-entry
    // format requires, so no character of the path is read as a field code or a separator.
    static QString execArgument(const QString &program);
};
