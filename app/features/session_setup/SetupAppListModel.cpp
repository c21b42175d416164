#include "features/session_setup/SetupAppListModel.h"

#include "core/services/AppIcons.h"

namespace pelto::session_setup {

SetupAppListModel::SetupAppListModel(QObject *parent)
    : QAbstractListModel(parent) {}

void SetupAppListModel::setRows(QList<SetupRules::AppRow> rows) {
    if (rows == m_rows)
        return;
    if (moveOne(rows))
        return;
    const int before = count();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (count() != before)
        emit countChanged();
}

bool SetupAppListModel::moveOne(const QList<SetupRules::AppRow> &rows) {
    if (rows.size() != m_rows.size() || rows.isEmpty())
        return false;
    // The one id whose row changed: everything before it matches, then either the old list
    // without it equals the new list without it.
    qsizetype first = 0;
    while (first < rows.size() && rows.at(first) == m_rows.at(first))
        ++first;
    qsizetype last = rows.size() - 1;
    while (last > first && rows.at(last) == m_rows.at(last))
        --last;
    // Rows first..last differ; a move of one row is a rotation of that span by one.
    const QString &movedDown = m_rows.at(first).bundleId; // old first went to new last
    const QString &movedUp = m_rows.at(last).bundleId;    // old last went to new first
    qsizetype from = -1;
    qsizetype to = -1;
    if (rows.at(last).bundleId == movedDown) {
        for (qsizetype i = first; i < last; ++i) {
            if (!(rows.at(i) == m_rows.at(i + 1)))
                return false;
        }
        from = first;
        to = last;
    } else if (rows.at(first).bundleId == movedUp) {
        for (qsizetype i = first + 1; i <= last; ++i) {
            if (!(rows.at(i) == m_rows.at(i - 1)))
                return false;
        }
        from = last;
        to = first;
    } else {
        return false;
    }
    if (from != to) {
        // beginMoveRows takes the position in the old list before which the row goes.
        const int destination = int(to > from ? to + 1 : to);
        beginMoveRows({}, int(from), int(from), {}, destination);
        m_rows.move(from, to);
        endMoveRows();
    }
    m_rows[to] = rows.at(to);
    const QModelIndex changed = index(int(to));
    emit dataChanged(changed, changed);
    return true;
}

void SetupAppListModel::setAppSupportPath(const QString &path) {
    if (path == m_appSupportPath)
        return;
    m_appSupportPath = path;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(count() - 1), {IconUrlRole});
}

int SetupAppListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant SetupAppListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const SetupRules::AppRow &row = m_rows.at(index.row());
    switch (role) {
    case BundleIdRole:
        return row.bundleId;
    case Qt::DisplayRole:
    case NameRole:
        return row.name;
    case SectionRole:
        return SetupRules::sectionTitle(row.section);
    case SelectedRole:
        return row.selected;
    case RunningRole:
        return row.running;
    case IconUrlRole:
        // Looked up at each read, so an icon written while the dialog is open shows too.
        return services::AppIcons::iconUrl(m_appSupportPath, row.bundleId);
    default:
        return {};
    }
}

QHash<int, QByteArray> SetupAppListModel::roleNames() const {
    return {{BundleIdRole, "bundleId"}, {NameRole, "name"},       {SectionRole, "section"},
            {SelectedRole, "selected"}, {RunningRole, "running"}, {IconUrlRole, "iconUrl"}};
}

} // namespace pelto::session_setup
