#include "features/home/RollingTimeModel.h"

namespace pelto::home {

RollingTimeModel::RollingTimeModel(QObject *parent)
    : QAbstractListModel(parent) {}

void RollingTimeModel::setText(const QString &text) {
    if (text == m_text)
        return;
    const qsizetype shared = std::min(text.size(), m_positions.size());
    for (qsizetype i = 0; i < shared; ++i) {
        Position &pos = m_positions[i];
        const QChar next = text.at(i);
        if (next == pos.character)
            continue;
        const bool rolls = pos.isDigit() && next.isDigit();
        const int digit = next.isDigit() ? next.digitValue() : 0;
        pos.previousDigit = rolls ? pos.digit : digit;
        if (rolls)
            ++pos.rolls;
        pos.character = next;
        pos.digit = digit;
        const QModelIndex changed = index(int(i));
        emit dataChanged(changed, changed);
    }
    if (text.size() > m_positions.size()) {
        beginInsertRows({}, int(m_positions.size()), int(text.size() - 1));
        for (qsizetype i = m_positions.size(); i < text.size(); ++i) {
            Position pos;
            pos.character = text.at(i);
            pos.digit = pos.isDigit() ? pos.character.digitValue() : 0;
            pos.previousDigit = pos.digit;
            m_positions.append(pos);
        }
        endInsertRows();
    } else if (text.size() < m_positions.size()) {
        beginRemoveRows({}, int(text.size()), int(m_positions.size() - 1));
        m_positions.resize(text.size());
        endRemoveRows();
    }
    m_text = text;
    emit textChanged();
}

int RollingTimeModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_positions.size());
}

QVariant RollingTimeModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_positions.size())
        return {};
    const Position &pos = m_positions.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case CharacterRole:
        return QString(pos.character);
    case IsDigitRole:
        return pos.isDigit();
    case DigitRole:
        return pos.digit;
    case PreviousDigitRole:
        return pos.previousDigit;
    case RollsRole:
        return pos.rolls;
    default:
        return {};
    }
}

QHash<int, QByteArray> RollingTimeModel::roleNames() const {
    return {{CharacterRole, "character"},
            {IsDigitRole, "isDigit"},
            {DigitRole, "digit"},
            {PreviousDigitRole, "previousDigit"},
            {RollsRole, "rolls"}};
}

} // namespace pelto::home
