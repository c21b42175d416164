#include "features/presets/RoundedAppIcon.h"

#include <QCache>
#include <QDateTime>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

namespace pelto::presets {

namespace {

// Pictures decoded so far, by path and modification time. A few hundred small icons at most.
QCache<QString, QImage> &decoded() {
    static QCache<QString, QImage> cache(512);
    return cache;
}

} // namespace

RoundedAppIcon::RoundedAppIcon(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setMipmap(true);
}

void RoundedAppIcon::setSource(const QUrl &source) {
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    load();
}

void RoundedAppIcon::setRadius(double radius) {
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void RoundedAppIcon::load() {
    const bool wasReady = ready();
    m_image = QImage();
    if (m_source.isLocalFile()) {
        const QFileInfo file(m_source.toLocalFile());
        if (file.isFile()) {
            const QString key = file.absoluteFilePath() + QLatin1Char('@') +
                                QString::number(file.lastModified().toMSecsSinceEpoch());
            if (const QImage *known = decoded().object(key)) {
                m_image = *known;
            } else {
                QImage image(file.absoluteFilePath());
                if (!image.isNull()) {
                    m_image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                    decoded().insert(key, new QImage(m_image));
                }
            }
        }
    }
    if (ready() != wasReady)
        emit readyChanged();
    update();
}

void RoundedAppIcon::paint(QPainter *painter) {
    if (m_image.isNull())
        return;
    const QRectF area(0, 0, width(), height());
    QPainterPath shape;
    shape.addRoundedRect(area, m_radius, m_radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(shape);
    // Kept square and centred, as the icon's own proportions ask.
    const QSizeF size = QSizeF(m_image.size()).scaled(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
    painter->drawImage(target, m_image);
}

} // namespace pelto::presets

