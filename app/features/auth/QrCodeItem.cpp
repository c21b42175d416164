#include "features/auth/QrCodeItem.h"

#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

#include <cmath>

namespace pelto::auth {

QrCodeItem::QrCodeItem(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setImplicitSize(160, 160);
    // Module edges must stay sharp for a camera; smoothing would blur them into grey seams.
    setAntialiasing(false);
}

void QrCodeItem::setText(const QString &text) {
    if (text == m_text)
        return;
    m_text = text;
    encode();
    emit textChanged();
    update();
}

void QrCodeItem::setMargin(qreal margin) {
    if (qFuzzyCompare(margin, m_margin))
        return;
    m_margin = margin;
    emit marginChanged();
    update();
}

void QrCodeItem::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void QrCodeItem::encode() {
    m_size = 0;
    m_modules.clear();
    if (m_text.isEmpty())
        return;
    const QByteArray utf8 = m_text.toUtf8();
    // Version 0 lets the encoder pick the smallest version; case-sensitive so the payload is
    // kept exactly as given. A text too long for any version (or with a NUL) gives no code.
    QRcode *code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    if (!code)
        return;
    m_size = code->width;
    m_modules.resize(static_cast<size_t>(m_size) * static_cast<size_t>(m_size));
    for (size_t i = 0; i < m_modules.size(); ++i)
        m_modules[i] = (code->data[i] & 0x01) != 0;
    QRcode_free(code);
}

void QrCodeItem::paint(QPainter *painter) {
    const QRectF tile(0, 0, width(), height());
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(tile, m_radius, m_radius);

    const qreal side = std::min(width(), height()) - 2 * m_margin;
    if (m_size > 0 && side > 0) {
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setBrush(Qt::black);
        const qreal module = side / m_size;
        const QPointF origin((width() - side) / 2, (height() - side) / 2);
        // Edges snap to whole pixels from one shared grid, so neighbouring modules meet without
        // gaps or overlaps whatever the module size.
        const auto edge = [module](qreal start, int index) {
            return std::round(start + index * module);
        };
        for (int row = 0; row < m_size; ++row) {
            for (int column = 0; column < m_size; ++column) {
                if (!m_modules[static_cast<size_t>(row) * m_size + column])
                    continue;
                const qreal left = edge(origin.x(), column);
                const qreal top = edge(origin.y(), row);
                painter->drawRect(QRectF(left, top, edge(origin.x(), column + 1) - left,
                                         edge(origin.y(), row + 1) - top));
            }
        }
    }
    painter->restore();
}

} // namespace pelto::auth
