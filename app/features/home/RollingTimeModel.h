#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQmlIntegration>

namespace pelto::home {

// The rolling time text, one row per character position, updated in place: a position whose
// digit changed rolls from its previous digit (its `rolls` count goes up, which restarts the
// delegate's animation); a position that held ":" or nothing before shows its digit without
// rolling. So 9:59 to 10:00 rolls the first and the fourth positions only. UI thread; one per
// rolling time on the page.
class RollingTimeModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    enum Role {
        CharacterRole = Qt::UserRole + 1,
        IsDigitRole,
        DigitRole,
        PreviousDigitRole,
        RollsRole,
    };
    Q_ENUM(Role)

    struct Position {
        QChar character;
        int digit = 0;
        int previousDigit = 0;
        // How many times this position has rolled.
        int rolls = 0;

        bool isDigit() const { return character.isDigit(); }
        bool operator==(const Position &other) const = default;
    };

    explicit RollingTimeModel(QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    const QList<Position> &positions() const { return m_positions; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void textChanged();

private:
    QString m_text;
    QList<Position> m_positions;
};

} // namespace pelto::home
