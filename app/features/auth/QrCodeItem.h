#pragma once

#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace pelto::auth {

// A QR code of `text` on a white rounded tile: black square modules, error correction level L,
// the smallest symbol version that holds the text, and a quiet margin of `margin` points around
// the symbol. The symbol is encoded once per text change; painting only scales it. A view item on
// the UI thread (drawn by the scene graph's painter).
class QrCodeItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // Modules along one side, 0 when there is nothing to show (no text, or too much for a code).
    Q_PROPERTY(int moduleCount READ moduleCount NOTIFY textChanged)
public:
    explicit QrCodeItem(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    qreal margin() const { return m_margin; }
    void setMargin(qreal margin);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    int moduleCount() const { return m_size; }

    void paint(QPainter *painter) override;

signals:
    void textChanged();
    void marginChanged();
    void radiusChanged();

private:
    void encode();

    QString m_text;
    qreal m_margin = 10;
    qreal m_radius = 12;
    int m_size = 0;
    // Row-major, one flag per module: true is dark.
    std::vector<bool> m_modules;
};

} // namespace pelto::auth
