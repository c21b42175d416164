#pragma once

#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQmlIntegration>

namespace pelto::presets {

// An application's icon drawn into a rounded square. The corners are cut with a painter clip
// rather than a shader effect: a panel of icons opening for the first time would otherwise wait
// for a shader pipeline per renderer, which on a software GL driver is most of its first frame.
// Pictures are decoded on a worker thread (until one is ready the item draws nothing) and kept
// by file and modification time, so reopening a view decodes nothing. UI thread.
class RoundedAppIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // A local file URL; anything else, or a file that does not decode, draws nothing.
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // The picture decoded; false while there is none to draw.
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
public:
    explicit RoundedAppIcon(QQuickItem *parent = nullptr);
    ~RoundedAppIcon() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    bool ready() const { return !m_image.isNull(); }

    void paint(QPainter *painter) override;

    // Pictures of any item still being decoded; for tests that wait for a view to settle.
    static int pendingDecodes();

signals:
    void sourceChanged();
    void radiusChanged();
    void readyChanged();

private:
    void load();
    void decode(const QString &path, const QString &key);
    void setImage(const QImage &image);
    void dropDecode();

    QUrl m_source;
    double m_radius = 0;
    QImage m_image;
    // The decode under way for the current source, if any; a child of the item.
    QPointer<QObject> m_decode;
};

} // namespace pelto::presets
