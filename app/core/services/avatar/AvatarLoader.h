#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QUrl>
#include <QtQmlIntegration>

namespace pelto::services {

class AvatarService;

// The picture state of one UserAvatar: the stored SVG of its seed, or, until there is one, the
// initial to show. Asks the service once the view is built and again whenever the seed changes
// (compared as text); a new seed keeps the old picture until its own arrives. A picture that
// arrives after the view is gone is stored by the service and shown by no one. UI thread.
class AvatarLoader : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_MOC_INCLUDE("core/services/avatar/AvatarService.h")
    Q_PROPERTY(
        pelto::services::AvatarService *service READ service WRITE setService NOTIFY serviceChanged)
    Q_PROPERTY(QString seed READ seed WRITE setSeed NOTIFY seedChanged)
    Q_PROPERTY(QString svg READ svg NOTIFY svgChanged)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY svgChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY svgChanged)
    Q_PROPERTY(QString initial READ initial NOTIFY seedChanged)
public:
    explicit AvatarLoader(QObject *parent = nullptr);

    // The seed's first code point in upper case; "?" for an empty seed.
    static QString initialOf(const QString &seed);

    AvatarService *service() const { return m_service; }
    void setService(AvatarService *service);
    QString seed() const { return m_seed; }
    void setSeed(const QString &seed);
    QString svg() const { return m_svg; }
    bool hasPicture() const { return !m_svg.isEmpty(); }
    // The picture as a data URL an Image can show; empty without a picture.
    QUrl source() const;
    QString initial() const { return initialOf(m_seed); }

    void classBegin() override { m_complete = false; }
    void componentComplete() override;

signals:
    void serviceChanged();
    void seedChanged();
    void svgChanged();

private:
    void load();
    void onStored(const QString &seed, const QString &svg);
    void setSvg(const QString &svg);

    QPointer<AvatarService> m_service;
    QString m_seed;
    QString m_svg;
    bool m_complete = false;
    // Set once a seed was asked for, so that a seed equal to the last one asks nothing.
    bool m_loaded = false;
};

} // namespace pelto::services
