#pragma once

#include "features/updater/UpdateState.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQmlIntegration>

namespace pelto::frame {

Q_NAMESPACE
QML_NAMED_ELEMENT(SidebarSection)
enum class SidebarSection { Main, Settings };
Q_ENUM_NS(SidebarSection)

// One of the sidebar's fixed destinations. Section and colour are carried, not drawn.
struct SidebarDestination {
    Q_GADGET
    QML_VALUE_TYPE(sidebarDestination)
    Q_PROPERTY(QString route MEMBER route)
    Q_PROPERTY(QString label MEMBER label)
    // A Material icon name.
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(pelto::frame::SidebarSection section MEMBER section)
    Q_PROPERTY(QColor color MEMBER color)
public:
    QString route;
    QString label;
    QString icon;
    SidebarSection section = SidebarSection::Main;
    QColor color;

    bool operator==(const SidebarDestination &other) const = default;
};

// The app frame's and the sidebar's rules as pure functions: when it is collapsed, how wide it
// is, which destination is selected, when the update banner shows, the profile name and the
// veil. Stateless; any thread. SidebarFormat hands them to QML.
class SidebarRules {
public:
    static constexpr int kCollapsedWidth = 56;
    static constexpr int kExpandedWidth = 220;
    // The panel adds its 12 px inset and a 4 px margin to the sidebar.
    static constexpr int kPanelExtra = 16;
    static constexpr auto kDefaultProfileName = "User";

    // Home, Your Journey, Settings; there is none for the dashboard.
    static const QList<SidebarDestination> &destinations();

    // The host's toggle OR a running session: a session narrows the sidebar while it runs
    // without touching the stored toggle, so a toggle made during it shows afterwards.
    static bool collapsed(bool toggledCollapsed, bool sessionActive);
    static int sidebarWidth(bool collapsed);
    static int panelWidth(bool collapsed);
    // Exact text equality of the frame's location and the destination's route.
    static bool isSelected(const QString &location, const QString &route);
    // Index of the selected destination, -1 for none (as on "/dashboard").
    static int selectedIndex(const QString &location);
    static bool showUpdateBanner(const updater::UpdateState &update, bool collapsed);
    static QString profileName(const QString &displayName);
    // The black veil over the wallpaper: 0.85 of the chosen overlay strength.
    static double veilOpacity(double overlayStrength);
};

// The sidebar's rules for QML.
class SidebarFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QList<pelto::frame::SidebarDestination> destinations READ destinations CONSTANT)
public:
    explicit SidebarFormat(QObject *parent = nullptr)
        : QObject(parent) {}

    QList<SidebarDestination> destinations() const { return SidebarRules::destinations(); }

    Q_INVOKABLE bool collapsed(bool toggledCollapsed, bool sessionActive) const;
    Q_INVOKABLE int sidebarWidth(bool collapsed) const;
    Q_INVOKABLE int panelWidth(bool collapsed) const;
    Q_INVOKABLE bool isSelected(const QString &location, const QString &route) const;
    Q_INVOKABLE bool showUpdateBanner(const pelto::updater::UpdateState &update,
                                      bool collapsed) const;
    Q_INVOKABLE QString profileName(const QString &displayName) const;
    Q_INVOKABLE double veilOpacity(double overlayStrength) const;
};

} // namespace pelto::frame
