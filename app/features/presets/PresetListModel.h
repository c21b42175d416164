#pragma once

#include "features/presets/SessionPreset.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QtQmlIntegration>

namespace pelto::presets {

// The presets as the strip's cards and the set-up dialog's chips show them, in stored order.
// Replaced whole at each read. UI thread; read by the views.
class PresetListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Preset lists belong to their controllers")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        LabelRole,
        DurationMinutesRole,
        AutoSuppressRole,
        FocusAppsRole,
        ColorRole,
    };
    Q_ENUM(Role)

    // A name is shown whole up to this many characters and cut with an ellipsis after: a
    // hand-edited name of a megabyte would otherwise be laid out in full by every view.
    static constexpr qsizetype kLabelMaxChars = 120;

    explicit PresetListModel(QObject *parent = nullptr);

    void setPresets(QList<SessionPreset> presets);
    const QList<SessionPreset> &presets() const { return m_presets; }
    int count() const { return int(m_presets.size()); }

    // The card colour of position `index`: eight colours in turn, so a preset's colour follows
    // its position.
    static QColor cardColor(int index);
    // The name as a view shows it (see kLabelMaxChars).
    static QString label(const QString &name);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<SessionPreset> m_presets;
};

} // namespace pelto::presets
