#include "window/placed_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointF>
#include <QScreen>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

namespace rivelo {

namespace {

template <typename Reply> struct FreeReply {
    void operator()(Reply* r) const { std::free(r); }
};
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply<Reply>>;

// Where the X server has a window, in the screen's pixels: its client area's top-left corner, and
// the frame the window manager put it in (the window itself without one).
struct ServerPlace {
    QPoint origin;
    QRect frame;
};

// Nothing off X11 or before the window has a native window.
std::optional<ServerPlace> serverPlace(const QWidget& window) {
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    const WId id = window.internalWinId();
    if (x11 == nullptr || x11->connection() == nullptr || id == 0) {
        return std::nullopt;
    }
    xcb_connection_t* c = x11->connection();
    auto xid = static_cast<xcb_window_t>(id);
    const ReplyPtr<xcb_get_geometry_reply_t> own(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, xid), nullptr));
    if (!own) {
        return std::nullopt;
    }
    const xcb_window_t root = own->root;
    const ReplyPtr<xcb_translate_coordinates_reply_t> t(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, xid, root, 0, 0), nullptr));
    if (!t) {
        return std::nullopt;
    }
    ServerPlace place{QPoint(t->dst_x, t->dst_y), {}};
    // The frame: the window's ancestor that is a child of the root window. Qt's own idea of the
    // frame (frameGeometry) is read once and can be read before the window manager has sized it.
    for (int depth = 0; depth < 8; ++depth) {
        const ReplyPtr<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, xid), nullptr));
        if (!tree || tree->parent == root || tree->parent == XCB_WINDOW_NONE) {
            break;
        }
        xid = tree->parent;
    }
    const ReplyPtr<xcb_get_geometry_reply_t> frame(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, xid), nullptr));
    if (!frame) {
        return std::nullopt;
    }
    const int border = frame->border_width;
    place.frame = QRect(frame->x, frame->y, frame->width + 2 * border, frame->height + 2 * border);
    return place;
#else
    (void)window;
    return std::nullopt;
#endif
}

// A point of the screen in Qt's coordinates: its distance from the screen's corner over the
// screen's scale (the screen's corner is the same point in both).
QPoint fromScreenPixels(const QScreen& screen, QPoint p) {
    const QPoint corner = screen.geometry().topLeft();
    return corner + (QPointF(p - corner) / screen.devicePixelRatio()).toPoint();
}

// Runs its function after the watched window's first expose.
class AfterExpose final : public QObject {
public:
    AfterExpose(QWidget& owner, QWindow& watched, std::function<void()> then)
        : QObject(&owner), watched_(&watched), then_(std::move(then)) {
        watched.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == watched_ && e->type() == QEvent::Expose && watched_->isExposed()) {
            watched_->removeEventFilter(this);
            // Queued: the window handles its expose first.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const auto then = std::exchange(then_, nullptr);
                    deleteLater();
                    if (then) {
                        then();
                    }
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, e);
    }

private:
    QWindow* watched_;
    std::function<void()> then_;
};

} // namespace

QPoint placedOrigin(const QWidget& window) {
    const std::optional<ServerPlace> place = serverPlace(window);
    const QScreen* screen = window.screen();
    if (!place || screen == nullptr) {
        return window.mapToGlobal(QPoint(0, 0));
    }
    return fromScreenPixels(*screen, place->origin);
}

QRect placedFrameGeometry(const QWidget& window) {
    const std::optional<ServerPlace> place = serverPlace(window);
    const QScreen* screen = window.screen();
    if (!place || screen == nullptr) {
        return window.frameGeometry();
    }
    return QRect(fromScreenPixels(*screen, place->frame.topLeft()),
                 fromScreenPixels(*screen, place->frame.bottomRight() + QPoint(1, 1)) -
                     QPoint(1, 1));
}

bool placementKnown(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return !window.isVisible() || handle == nullptr || handle->isExposed();
}

void whenPlaced(QWidget& window, std::function<void()> then) {
    QWindow* handle = window.windowHandle();
    if (placementKnown(window) || handle == nullptr) {
        then();
        return;
    }
    new AfterExpose(window, *handle, std::move(then));
}

} // namespace rivelo
