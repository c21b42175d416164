#include "OverlayPanel.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QTextStream>
#include <QtMath>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>

using pelto::HostReply;
using pelto::Value;

namespace {

constexpr int kMargin = 16;
// The panel's corner radius (the kit's glass card).
constexpr qreal kCornerRadius = 20;

// Whether a compositing manager draws the desktop, so a window's transparent pixels show what
// lies behind it. Without one they show black.
bool desktopIsComposited() {
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return true;
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, selection.constData(), False)) != None;
}

} // namespace

OverlayPanel::OverlayPanel(pelto::LocalChannel *channel, QObject *parent)
    : QObject(parent)
    , m_channel(channel) {
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, &OverlayPanel::dismiss);
    m_channel->setHostHandler(QStringLiteral("showOverlay"),
                              [this](Value a) { return showOverlay(std::move(a)); });
}

OverlayPanel::~OverlayPanel() {
    m_channel->removeHostHandler(QStringLiteral("showOverlay"));
}

void OverlayPanel::createView() {
    // A fresh window for every overlay: mapped again after a hide, the window manager would
    // place the panel by its own rules instead of at the top right.
    m_view.reset();
    if (!m_engine) {
        // One engine for every panel: the App's QML module (theme, glass, buttons) is loaded
        // once, not at each nudge. Qt 6.4 does not put the resource root on the import path.
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    m_view = std::make_unique<QQuickView>(m_engine.get(), nullptr);
    // A tool window without input focus: the window manager keeps it above the others and
    // never moves the keyboard focus to it, so typing in the user's application goes on.
    m_view->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                     Qt::WindowDoesNotAcceptFocus);
    m_view->setTitle(QStringLiteral("Pelto"));
    // Transparent around the rounded corners.
    QSurfaceFormat format = m_view->format();
    format.setAlphaBufferSize(8);
    m_view->setFormat(format);
    m_view->setColor(Qt::transparent);
    m_view->setResizeMode(QQuickView::SizeViewToRootObject);
    m_view->setSource(QUrl(QStringLiteral("qrc:/pelto/host/OverlayPanel.qml")));
    if (m_view->status() == QQuickView::Error) {
        for (const QQmlError &error : m_view->errors())
            QTextStream(stderr) << "pelto: overlay panel: " << error.toString() << Qt::endl;
    }
    if (QQuickItem *root = m_view->rootObject()) {
        connect(root, SIGNAL(answered(QString)), this, SLOT(onAnswered(QString)));
        // The panel's height follows its message and buttons, which are laid out only when the
        // scene is next polished: the window follows, still anchored at the top right.
        connect(root, &QQuickItem::heightChanged, this, &OverlayPanel::fitToPanel);
    }
}

void OverlayPanel::fitToPanel() {
    QQuickItem *root = m_view ? m_view->rootObject() : nullptr;
    if (!root)
        return;
    m_view->resize(qCeil(root->width()), qCeil(root->height()));
    roundCorners();
    placeTopRight();
}

void OverlayPanel::roundCorners() {
    // Without a compositor the transparent corners would show as black squares; the window's
    // shape cuts them off instead (hard-edged, but the desktop shows through).
    if (desktopIsComposited()) {
        m_view->setMask(QRegion());
        return;
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, m_view->width(), m_view->height()), kCornerRadius,
                         kCornerRadius);
    m_view->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void OverlayPanel::placeTopRight() {
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    m_view->setPosition(area.right() + 1 - m_view->width() - kMargin, area.top() + kMargin);
}

QCoro::Task<HostReply> OverlayPanel::showOverlay(Value arguments) {
    if (!arguments.is_object() || !arguments.value("message", Value()).is_string() ||
        !arguments.value("durationSeconds", Value()).is_number_integer()) {
        co_return HostReply::error(QStringLiteral("bad-arguments"),
                                   QStringLiteral("expected a map with message and "
                                                  "durationSeconds"));
    }
    auto text = [&arguments](const char *key) {
        const Value &v = arguments.value(key, Value());
        return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
    };
    createView();
    QQuickItem *root = m_view->rootObject();
    if (!root) {
        co_return HostReply::error(QStringLiteral("no-panel"),
                                   QStringLiteral("the overlay panel did not load"));
    }
    root->setProperty("message", text("message"));
    root->setProperty("avatarState", text("avatarState"));
    root->setProperty("showButtons", arguments.value("showButtons", Value(false)).is_boolean() &&
                                         arguments["showButtons"].get<bool>());
    root->setProperty("buttonMode", text("buttonMode"));
    fitToPanel();
    m_view->show();
    const auto seconds =
        std::max<std::int64_t>(1, arguments["durationSeconds"].get<std::int64_t>());
    m_hideTimer.start(std::chrono::seconds(seconds));
    co_return HostReply::ok();
}

void OverlayPanel::dismiss() {
    // Closed, not only hidden: the run ends with its last window closed (there being no tray),
    // and a window only hidden never counts as closed.
    m_hideTimer.stop();
    if (m_view)
        m_view->close();
}

void OverlayPanel::onAnswered(const QString &response) {
    dismiss();
    if (!response.isEmpty())
        sendResponse(response);
}

QCoro::Task<void> OverlayPanel::sendResponse(QString response) {
    const HostReply reply =
        co_await m_channel->callApp(QStringLiteral("nudgeResponse"), Value(response.toStdString()));
    if (!reply.isValue()) {
        QTextStream(stderr) << "pelto: the App did not take the overlay answer: "
                            << reply.failureText(QStringLiteral("nudgeResponse"), m_channel->name())
                            << Qt::endl;
    }
}
