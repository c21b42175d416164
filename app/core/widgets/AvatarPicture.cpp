#include "AvatarPicture.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>

namespace pelto::widgets {

AvatarPicture::AvatarPicture(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void AvatarPicture::setSvg(const QString &svg) {
    if (svg == m_svg)
        return;
    m_svg = svg;
    m_renderer.load(svg.toUtf8());
    emit svgChanged();
    update();
}

void AvatarPicture::paint(QPainter *painter) {
    if (!m_renderer.isValid() || width() <= 0 || height() <= 0)
        return;
    // Drawn first into an image, then used as the brush of an antialiased circle: a clip path
    // would leave jagged edges.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage image((QSizeF(width(), height()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter imagePainter(&image);
        imagePainter.setRenderHint(QPainter::Antialiasing);
        m_renderer.render(&imagePainter, QRectF(QPointF(0, 0), QSizeF(image.size())));
    }
    image.setDevicePixelRatio(ratio);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(image));
    painter->drawEllipse(QRectF(0, 0, width(), height()));
}

} // namespace pelto::widgets
