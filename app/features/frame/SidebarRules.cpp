#include "features/frame/SidebarRules.h"

namespace pelto::frame {

const QList<SidebarDestination> &SidebarRules::destinations() {
    static const QList<SidebarDestination> list{
        {QStringLiteral("/home"), QStringLiteral("Home"), QStringLiteral("home"),
         SidebarSection::Main, QColor::fromRgba(0xFF635BD4)},
        {QStringLiteral("/report"), QStringLiteral("Your Journey"), QStringLiteral("route"),
         SidebarSection::Main, QColor::fromRgba(0xFF635BD4)},
        {QStringLiteral("/settings"), QStringLiteral("Settings"), QStringLiteral("settings"),
         SidebarSection::Settings, QColor::fromRgba(0xFF8B8B9E)},
    };
    return list;
}

bool SidebarRules::collapsed(bool toggledCollapsed, bool sessionActive) {
    return toggledCollapsed || sessionActive;
}

int SidebarRules::sidebarWidth(bool collapsed) {
    return collapsed ? kCollapsedWidth : kExpandedWidth;
}

int SidebarRules::panelWidth(bool collapsed) {
    return sidebarWidth(collapsed) + kPanelExtra;
}

bool SidebarRules::isSelected(const QString &location, const QString &route) {
    return location == route;
}

int SidebarRules::selectedIndex(const QString &location) {
    const QList<SidebarDestination> &list = destinations();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (isSelected(location, list.at(i).route))
            return int(i);
    }
    return -1;
}

bool SidebarRules::showUpdateBanner(const updater::UpdateState &update, bool collapsed) {
    return update.updateReady && !update.dismissed && !collapsed;
}

QString SidebarRules::profileName(const QString &displayName) {
    return displayName.isEmpty() ? QString::fromLatin1(kDefaultProfileName) : displayName;
}

double SidebarRules::veilOpacity(double overlayStrength) {
    return 0.85 * overlayStrength;
}

bool SidebarFormat::collapsed(bool toggledCollapsed, bool sessionActive) const {
    return SidebarRules::collapsed(toggledCollapsed, sessionActive);
}

int SidebarFormat::sidebarWidth(bool collapsed) const {
    return SidebarRules::sidebarWidth(collapsed);
}

int SidebarFormat::panelWidth(bool collapsed) const {
    return SidebarRules::panelWidth(collapsed);
}

bool SidebarFormat::isSelected(const QString &location, const QString &route) const {
    return SidebarRules::isSelected(location, route);
}

bool SidebarFormat::showUpdateBanner(const updater::UpdateState &update, bool collapsed) const {
    return SidebarRules::showUpdateBanner(update, collapsed);
}

QString SidebarFormat::profileName(const QString &displayName) const {
    return SidebarRules::profileName(displayName);
}

double SidebarFormat::veilOpacity(double overlayStrength) const {
    return SidebarRules::veilOpacity(overlayStrength);
}

} // namespace pelto::frame
