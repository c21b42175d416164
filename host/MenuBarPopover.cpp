#include "MenuBarPopover.h"

#include "QuickItems.h"

#include <QBitmap>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegion>
#include <QScreen>
#include <QTextStream>
#include <QtMath>

using pelto::HostReply;
using pelto::Value;

namespace {

QIcon trayIcon() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x5B, 0x5B, 0xD6), 8));
    painter.drawEllipse(QRectF(8, 8, 48, 48));
    painter.setBrush(QColor(0x5B, 0x5B, 0xD6));
    painter.drawEllipse(QRectF(24, 24, 16, 16));
    return QIcon(pixmap);
}

// A number of the App's map as an int (doubles are rounded); `fallback` when absent.
QVariant number(const Value &map, const char *key, QVariant fallback) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number())
        return fallback;
    return it->is_number_float() ? QVariant(it->get<double>()) : QVariant(it->get<qint64>());
}

QVariant boolean(const Value &map, const char *key, QVariant fallback) {
    const auto it = map.find(key);
    return it != map.end() && it->is_boolean() ? QVariant(it->get<bool>()) : fallback;
}

// The window's shape: the panel's rounded rectangle. Without a compositor a window cannot be
// see-through, so its corners are cut away instead of showing the window's clear colour.
QRegion roundedShape(QSize size, qreal radius) {
    if (size.isEmpty())
        return {};
    QBitmap bits(size);
    bits.fill(Qt::color0);
    QPainter painter(&bits);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    painter.end();
    return QRegion(bits);
}

} // namespace

MenuBarPopover::MenuBarPopover(pelto::LocalChannel *menubar, pelto::LocalChannel *events,
                               QObject *parent)
    : QObject(parent)
    , m_menubar(menubar)
    , m_events(events)
    , m_openDashboard([] {})
    , m_quit([] { QCoreApplication::quit(); })
    , m_traceShownTime(qEnvironmentVariableIsSet("PELTO_TEST_HOOKS")) {
    m_menubar->setHostHandler(QStringLiteral("updatePopover"),
                              [this](Value a) { return updatePopover(std::move(a)); });
    m_menubar->setHostHandler(QStringLiteral("updateSessionInMenuBar"),
                              [this](Value a) { return updateSession(std::move(a)); });
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = std::make_unique<QSystemTrayIcon>(trayIcon());
        m_tray->setToolTip(QStringLiteral("Pelto"));
        connect(m_tray.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
                        togglePopover();
                });
        m_tray->show();
    }
}

MenuBarPopover::~MenuBarPopover() {
    m_menubar->removeHostHandler(QStringLiteral("updatePopover"));
    m_menubar->removeHostHandler(QStringLiteral("updateSessionInMenuBar"));
}

void MenuBarPopover::setOpenDashboardHandler(std::function<void()> handler) {
    m_openDashboard = std::move(handler);
}

void MenuBarPopover::setQuitHandler(std::function<void()> handler) {
    m_quit = std::move(handler);
}

QCoro::Task<HostReply> MenuBarPopover::updatePopover(Value arguments) {
    if (!arguments.is_object())
        co_return HostReply::error(QStringLiteral("bad-arguments"), QStringLiteral("not a map"));
    m_values[QStringLiteral("score")] = number(arguments, "score", 0).toInt();
    const auto state = arguments.find("focusState");
    m_values[QStringLiteral("focusState")] = state != arguments.end() && state->is_string()
                                                 ? QString::fromStdString(state->get<std::string>())
                                                 : QStringLiteral("unknown");
    m_values[QStringLiteral("deepWork")] = number(arguments, "deepWork", 0).toInt();
    m_values[QStringLiteral("shallow")] = number(arguments, "shallow", 0).toInt();
    m_values[QStringLiteral("switches")] = number(arguments, "switches", 0).toInt();
    m_values[QStringLiteral("isTracking")] = boolean(arguments, "isTracking", false);
    applyValues();
    co_return HostReply::ok();
}

QCoro::Task<HostReply> MenuBarPopover::updateSession(Value arguments) {
    if (!arguments.is_object())
        co_return HostReply::error(QStringLiteral("bad-arguments"), QStringLiteral("not a map"));
    m_values[QStringLiteral("sessionActive")] = boolean(arguments, "isActive", false);
    m_values[QStringLiteral("remaining")] = number(arguments, "remaining", 0).toInt();
    m_values[QStringLiteral("progress")] = number(arguments, "progress", 0.0).toDouble();
    if (m_tray) {
        const bool active = m_values.value(QStringLiteral("sessionActive")).toBool();
        const int remaining = m_values.value(QStringLiteral("remaining")).toInt();
        m_tray->setToolTip(active ? QStringLiteral("Pelto: %1:%2 left")
                                        .arg(remaining / 60)
                                        .arg(remaining % 60, 2, 10, QLatin1Char('0'))
                                  : QStringLiteral("Pelto"));
    }
    applyValues();
    co_return HostReply::ok();
}

void MenuBarPopover::applyValues() {
    if (!m_view || !m_view->rootObject())
        return;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        m_view->rootObject()->setProperty(it.key().toUtf8().constData(), it.value());
    traceShownTime();
}

void MenuBarPopover::traceShownTime() {
    if (!m_traceShownTime || !m_view || !m_view->isVisible() || !m_view->rootObject())
        return;
    QQuickItem *text = pelto::host::findItem(m_view->rootObject(), QStringLiteral("sessionText"));
    const QString shown =
        text && text->isVisible() ? text->property("text").toString() : QStringLiteral("none");
    if (shown == m_tracedTime)
        return;
    m_tracedTime = shown;
    QTextStream(stdout) << "pelto-test: popover time " << shown << Qt::endl;
}

void MenuBarPopover::ensureView() {
    if (m_view)
        return;
    m_view = std::make_unique<QQuickView>();
    // From the tray it is a popup that closes when the user clicks elsewhere; on its own it is
    // a frameless panel where a tray would open it, kept above the main window, closed by
    // Escape, its shortcut or one of its actions.
    m_view->setFlags(m_tray ? Qt::Popup
                            : (Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
    if (!m_tray) {
        m_view->setTransientParent(m_mainWindow);
        m_view->installEventFilter(this);
    }
    m_view->setTitle(QStringLiteral("Pelto"));
    // The theme's background, behind the corners of the popover's glass.
    m_view->setColor(QColor(0x0F, 0x0B, 0x1C));
    m_view->setResizeMode(QQuickView::SizeViewToRootObject);
    // The popover is drawn with the App's QML module (theme, glass, buttons); Qt 6.4 does not
    // put the resource root on the import path.
    m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_view->setSource(QUrl(QStringLiteral("qrc:/pelto/host/Popover.qml")));
    if (m_view->status() == QQuickView::Error) {
        for (const QQmlError &error : m_view->errors())
            QTextStream(stderr) << "pelto: popover: " << error.toString() << Qt::endl;
    }
    if (QQuickItem *root = m_view->rootObject()) {
        connect(root, SIGNAL(action(QString)), this, SLOT(onAction(QString)));
        // Its height follows the session card, laid out when the scene is next polished.
        connect(root, &QQuickItem::heightChanged, this,
                [this, root] { m_view->resize(qCeil(root->width()), qCeil(root->height())); });
        // The shape is cut once a frame is shown and dropped when the window hides: a window
        // mapped with a shape already set is, now and then, never reported exposed. No size
        // hints are set either, for the same reason.
        connect(m_view.get(), &QQuickWindow::frameSwapped, this, [this, root] {
            const QRegion shape = roundedShape(m_view->size(), root->property("radius").toReal());
            if (m_view->isVisible() && m_view->mask() != shape)
                m_view->setMask(shape);
        });
    }
    connect(m_view.get(), &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) {
            m_view->setMask(QRegion());
            m_tracedTime.clear();
        }
        traceShownTime();
    });
    applyValues();
}

bool MenuBarPopover::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_view.get() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        m_view->hide();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void MenuBarPopover::showPopover() {
    ensureView();
    if (m_tray) {
        // Next to the pointer, which is on the tray icon, kept inside the screen.
        const QPoint at = QCursor::pos();
        QScreen *screen = QGuiApplication::screenAt(at);
        const QRect area = screen ? screen->availableGeometry() : QRect(at, QSize(1, 1));
        const int x = std::clamp(at.x() - m_view->width() / 2, area.left(),
                                 area.right() + 1 - m_view->width());
        const int y =
            at.y() + m_view->height() > area.bottom() ? at.y() - m_view->height() : at.y();
        m_view->setPosition(x, std::max(area.top(), y));
    } else {
        // Where a tray would open it: the top right of the main window's screen.
        QScreen *screen = m_mainWindow && m_mainWindow->screen() ? m_mainWindow->screen()
                                                                 : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            constexpr int kMargin = 12;
            m_view->setPosition(area.right() + 1 - kMargin - m_view->width(), area.top() + kMargin);
        }
    }
    m_view->show();
    m_view->raise();
    m_view->requestActivate();
}

void MenuBarPopover::togglePopover() {
    if (m_view && m_view->isVisible())
        m_view->hide();
    else
        showPopover();
}

void MenuBarPopover::onAction(const QString &action) {
    m_events->emitEvent(Value(action.toStdString()));
    // Done with once an action is chosen, also as a window of its own: kept above the others, it
    // would cover what the action brings forward (the dashboard's own controls).
    if (m_view)
        m_view->hide();
    if (action == QLatin1String("openDashboard"))
        m_openDashboard();
    else if (action == QLatin1String("quit"))
        m_quit();
}
