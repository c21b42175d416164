#include "AvatarLoader.h"

#include "AvatarService.h"

#include <QLocale>

namespace pelto::services {

AvatarLoader::AvatarLoader(QObject *parent)
    : QObject(parent) {
    // Built from C++ there is no parser: the loader is complete at once.
    m_complete = true;
}

QString AvatarLoader::initialOf(const QString &seed) {
    if (seed.isEmpty())
        return QStringLiteral("?");
    const int length = seed.at(0).isHighSurrogate() && seed.size() > 1 ? 2 : 1;
    return seed.left(length).toUpper();
}

void AvatarLoader::setService(AvatarService *service) {
    if (m_service == service)
        return;
    if (m_service)
        disconnect(m_service, nullptr, this, nullptr);
    m_service = service;
    if (m_service)
        connect(m_service, &AvatarService::avatarStored, this, &AvatarLoader::onStored);
    emit serviceChanged();
    m_loaded = false;
    load();
}

void AvatarLoader::setSeed(const QString &seed) {
    if (m_loaded && seed == m_seed)
        return;
    const bool changed = seed != m_seed;
    m_seed = seed;
    if (changed)
        emit seedChanged();
    m_loaded = false;
    load();
}

QUrl AvatarLoader::source() const {
    if (m_svg.isEmpty())
        return {};
    return QUrl(QStringLiteral("data:image/svg+xml;base64,") +
                QString::fromLatin1(m_svg.toUtf8().toBase64()));
}

void AvatarLoader::componentComplete() {
    m_complete = true;
    load();
}

void AvatarLoader::load() {
    if (!m_complete || !m_service || m_loaded)
        return;
    m_loaded = true;
    if (const std::optional<QString> stored = m_service->cached(m_seed)) {
        setSvg(*stored);
        return;
    }
    m_service->request(m_seed);
}

void AvatarLoader::onStored(const QString &seed, const QString &svg) {
    if (seed == m_seed)
        setSvg(svg);
}

void AvatarLoader::setSvg(const QString &svg) {
    if (svg == m_svg)
        return;
    m_svg = svg;
    emit svgChanged();
}

} // namespace pelto::services
