#pragma once

#include <QIcon>
#include <QList>
#include <QString>

// The desktop files through which the desktop knows the host: its application entry (with the
// window class that maps its windows to org.quillfen.pelto and the login-callback URL scheme),
// its icon in the user's hicolor theme, the user's default handler for that scheme, and the
// login item. Stateless; every path follows
// the XDG variables as they are at the call. UI thread.
class DesktopIntegration {
public:
    static constexpr auto kDesktopId = "org.quillfen.pelto";
    static constexpr auto kUrlScheme = "org.quillfen.pelto";
    // The WM_CLASS class Qt gives the host's windows: the application name.
    static constexpr auto kWindowClass = "Pelto";

    // $XDG_DATA_HOME/applications/org.quillfen.pelto.desktop
    static QString applicationEntryPath();
    // The sizes of the icon installed in the hicolor theme.
    static const QList<int> &iconSizes();
    // $XDG_DATA_HOME/icons/hicolor/<size>x<size>/apps/org.quillfen.pelto.png
    static QString iconPath(int size);
    // The App's logo, for the host's windows.
    static QIcon applicationIcon();
    // $XDG_CONFIG_HOME/autostart/org.quillfen.pelto.desktop
    static QString autostartEntryPath();
    // $XDG_CONFIG_HOME/mimeapps.list
    static QString mimeAppsPath();

    // Writes the logo into the user's hicolor theme at iconSizes(), then the application entry
    // for `program` naming it (each file rewritten only when its bytes change), and makes the
    // entry the user's handler of the URL scheme. Returns an error text, empty on success.
    static QString installApplicationEntry(const QString &program);
    // The icon files alone; an error text, empty on success.
    static QString installIcons();

    // Adds or removes the login item that starts `program`. Returns an error text, empty on
    // success; removing a missing item succeeds.
    static QString setLaunchAtLogin(bool enabled, const QString &program);

    // `program` as the Exec key's first argument: quoted and escaped as the desktop-entry
    // format requires, so no character of the path is read as a field code or a separator.
    static QString execArgument(const QString &program);
};
