#include "OverlayPanel.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <QTextStream>

#include <algorithm>
#include <cstdint>

using pelto::HostReply;
using pelto::Value;

namespace {

constexpr int kMargin = 16;

} // namespace

OverlayPanel::OverlayPanel(pelto::LocalChannel *channel, QObject *parent)
    : QObject(parent)
    , m_channel(channel) {
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] {
        if (m_view)
            m_view->hide();
    });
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
    m_view = std::make_unique<QQuickView>();
    // A tool window without input focus: the window manager keeps it above the others and
    // never moves the keyboard focus to it, so typing in the user's application goes on.
    m_view->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                     Qt::WindowDoesNotAcceptFocus);
    m_view->setTitle(QStringLiteral("Pelto"));
    m_view->setColor(Qt::transparent);
    m_view->setResizeMode(QQuickView::SizeViewToRootObject);
    m_view->setSource(QUrl(QStringLiteral("qrc:/pelto/host/OverlayPanel.qml")));
    if (QQuickItem *root = m_view->rootObject()) {
        connect(root, SIGNAL(answered(QString)), this, SLOT(onAnswered(QString)));
    }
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
    m_view->resize(qRound(root->width()), qRound(root->height()));
    placeTopRight();
    m_view->show();
    const auto seconds =
        std::max<std::int64_t>(1, arguments["durationSeconds"].get<std::int64_t>());
    m_hideTimer.start(std::chrono::seconds(seconds));
    co_return HostReply::ok();
}

void OverlayPanel::onAnswered(const QString &response) {
    m_hideTimer.stop();
    m_view->hide();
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
