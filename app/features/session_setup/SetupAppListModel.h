#pragma once

#include "features/session_setup/SetupRules.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQmlIntegration>

namespace pelto::session_setup {

// The set-up dialog's application panel: one row per passing application, grouped by section
// (the "section" role names the header, for the list's section delegate). Choosing an
// application moves its row instead of resetting the list, so the panel keeps its scroll
// position. UI thread; owned by SessionSetupModel.
class SetupAppListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The set-up model owns its application list")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        BundleIdRole = Qt::UserRole + 1,
        NameRole,
        SectionRole,
        SelectedRole,
        RunningRole,
        IconUrlRole,
    };
    Q_ENUM(Role)

    explicit SetupAppListModel(QObject *parent = nullptr);

    // Replaces the rows; when they differ from the current ones only by one row that moved (a
    // toggle), moves that row, else resets.
    void setRows(QList<SetupRules::AppRow> rows);
    void setAppSupportPath(const QString &path);
    const QList<SetupRules::AppRow> &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    bool moveOne(const QList<SetupRules::AppRow> &rows);

    QList<SetupRules::AppRow> m_rows;
    QString m_appSupportPath;
};

} // namespace pelto::session_setup
