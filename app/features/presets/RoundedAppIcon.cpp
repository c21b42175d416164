#include "features/presets/RoundedAppIcon.h"

#include <QCache>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>

namespace pelto::presets {

namespace {

// Pictures decoded so far, by path and modification time. A few hundred small icons at most.
QCache<QString, QImage> &decoded() {
    static QCache<QString, QImage> cache(512);
    return cache;
}

int g_pendingDecodes = 0;

} // namespace

int RoundedAppIcon::pendingDecodes() {
    return g_pendingDecodes;
}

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
    ++m_loads;
    if (m_source.isLocalFile()) {
        const QFileInfo file(m_source.toLocalFile());
        if (file.isFile()) {
            const QString path = file.absoluteFilePath();
            const QString key = path + QLatin1Char('@') +
                                QString::number(file.lastModified().toMSecsSinceEpoch());
            if (const QImage *known = decoded().object(key)) {
                m_image = *known;
            } else {
                // Decoded on a worker thread: a list of a few hundred applications opens without
                // waiting for the pictures, which follow as they are ready.
                ++g_pendingDecodes;
                QThreadPool::globalInstance()->start(
                    [self = QPointer(this), load = m_loads, path, key] {
                        QImage image(path);
                        if (!image.isNull())
                            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                        QMetaObject::invokeMethod(
                            qApp, [self, load, key, image = std::move(image)] {
                                --g_pendingDecodes;
                                if (!image.isNull() && !decoded().contains(key))
                                    decoded().insert(key, new QImage(image));
                                if (self && self->m_loads == load)
                                    self->setImage(image);
                            });
                    });
            }
        }
    }
    if (ready() != wasReady)
        emit readyChanged();
    update();
}

void RoundedAppIcon::setImage(const QImage &image) {
    const bool wasReady = ready();
    m_image = image;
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

