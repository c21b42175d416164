#include "features/presets/PresetListModel.h"

#include <array>

namespace pelto::presets {

PresetListModel::PresetListModel(QObject *parent)
    : QAbstractListModel(parent) {}

void PresetListModel::setPresets(QList<SessionPreset> presets) {
    const int before = count();
    beginResetModel();
    m_presets = std::move(presets);
    endResetModel();
    if (count() != before)
        emit countChanged();
}

QColor PresetListModel::cardColor(int index) {
    static constexpr std::array<QRgb, 8> kColors = {0xFF2E7D32, 0xFFE65100, 0xFF1565C0, 0xFF6A1B9A,
                                                    0xFFC62828, 0xFF00838F, 0xFF4E342E, 0xFFFF6F00};
    const int slot = ((index % 8) + 8) % 8;
    return QColor::fromRgba(kColors[static_cast<size_t>(slot)]);
}

QString PresetListModel::label(const QString &name) {
    if (name.size() <= kLabelMaxChars)
        return name;
    qsizetype cut = kLabelMaxChars;
    // Never split a surrogate pair (an emoji) in two.
    if (name.at(cut - 1).isHighSurrogate())
        --cut;
    return name.left(cut) + QChar(0x2026);
}

int PresetListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant PresetListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const SessionPreset &preset = m_presets.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case LabelRole:
        return label(preset.name);
    case NameRole:
        return preset.name;
    case DurationMinutesRole:
        return preset.durationMinutes;
    case AutoSuppressRole:
        return preset.autoSuppress;
    case FocusAppsRole:
        return preset.focusApps;
    case ColorRole:
        return cardColor(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> PresetListModel::roleNames() const {
    return {{NameRole, "name"},
            {LabelRole, "label"},
            {DurationMinutesRole, "durationMinutes"},
            {AutoSuppressRole, "autoSuppress"},
            {FocusAppsRole, "focusApps"},
            {ColorRole, "cardColor"}};
}

} // namespace pelto::presets
