#pragma once

#include <QQuickPaintedItem>
#include <QString>
#include <QSvgRenderer>
#include <QtQmlIntegration>

namespace pelto::widgets {

// An SVG picture drawn into a circle filling the item, with smooth edges on every renderer (the
// software one included, where shader masks draw nothing). Draws nothing for text that is not
// an SVG.
class AvatarPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString svg READ svg WRITE setSvg NOTIFY svgChanged)
    Q_PROPERTY(bool valid READ isValid NOTIFY svgChanged)
public:
    explicit AvatarPicture(QQuickItem *parent = nullptr);

    QString svg() const { return m_svg; }
    void setSvg(const QString &svg);
    bool isValid() const { return m_renderer.isValid(); }

    void paint(QPainter *painter) override;

signals:
    void svgChanged();

private:
    QString m_svg;
    QSvgRenderer m_renderer;
};

} // namespace pelto::widgets
