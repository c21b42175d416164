#include "features/presets/RoundedAppIcon.h"

#include <QCache>
#include <QDateTime>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPainter>
#include <QPainterPath>
#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace pelto::presets {

namespace {

// Pictures decoded so far, by path and modification time. A few hundred small icons at most.
QCache<QString, QImage> &decoded() {
    static QCache<QString, QImage> cache(512);
    return cache;
}

// Decodes started and not yet answered or dropped; UI thread.
int g_pendingDecodes = 0;

} // namespace

int RoundedAppIcon::pendingDecodes() {
    return g_pendingDecodes;
}

RoundedAppIcon::RoundedAppIcon(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    // Painted at the item's own size, rounded corners smoothed by the painter: the plain
    // texture pipeline the page's images use already draws it, and a panel of icons opening
    // for the first time does not wait for another one to be built.
}

RoundedAppIcon::~RoundedAppIcon() {
    dropDecode();
}

void RoundedAppIcon::dropDecode() {
    // Cancelled, a decode still waiting for a worker costs nothing when its turn comes: a list
    // of a few hundred icons closed at once (or the run ending, whose teardown waits for the
    // worker pool) does not wait for pictures nobody will see.
    if (auto *watcher = qobject_cast<QFutureWatcherBase *>(m_decode.data()))
        watcher->cancel();
    delete m_decode;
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
    // A decode still under way is for the earlier source: its answer goes nowhere.
    dropDecode();
    QImage image;
    if (m_source.isLocalFile()) {
        const QFileInfo file(m_source.toLocalFile());
        if (file.isFile()) {
            const QString key = file.absoluteFilePath() + QLatin1Char('@') +
                                QString::number(file.lastModified().toMSecsSinceEpoch());
            if (const QImage *known = decoded().object(key))
                image = *known;
            else
                decode(file.absoluteFilePath(), key);
        }
    }
    setImage(image);
}

void RoundedAppIcon::decode(const QString &path, const QString &key) {
    // On a worker thread: a list of a few hundred applications opens without waiting for the
    // pictures, which follow as they are ready. The answer comes through a watcher owned by
    // this item, so an item gone meanwhile, or the run ending, leaves nothing behind.
    auto promise = std::make_shared<QPromise<QImage>>();
    auto *watcher = new QFutureWatcher<QImage>(this);
    m_decode = watcher;
    ++g_pendingDecodes;
    connect(watcher, &QObject::destroyed, [] { --g_pendingDecodes; });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key] {
        const QImage image = watcher->future().resultCount() > 0 ? watcher->result() : QImage();
        watcher->deleteLater();
        m_decode = nullptr;
        if (!image.isNull() && !decoded().contains(key))
            decoded().insert(key, new QImage(image));
        setImage(image);
    });
    watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, path] {
        if (promise->isCanceled()) {
            promise->finish();
            return;
        }
        QImage image(path);
        if (!image.isNull())
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        promise->addResult(std::move(image));
        promise->finish();
    });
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
