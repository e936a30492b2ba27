/*
 * Presents the painted window to screen readers through Qt's accessibility interfaces. The
 * window's interface lists the areas of the page shown and makes a child for an area when one is
 * first asked for; each child reads its name, value, state and place from the window at the moment
 * of the question, so it keeps no copy that could go stale. The two announce functions work the
 * other way and push events out: one after the keyboard focus moves, the other by comparing the
 * page with the snapshot taken at its previous call. Both return early while no accessibility
 * client is active.
 */
#include "window/main_window_accessible.h"

#include "presentation/area_access.h"
#include "window/main_window.h"
#include "window/painted_access.h"
#include "window/placed_window.h"
#include "window/ui_language.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <map>
#include <string>
#include <utility>

namespace rivelo {
namespace {

// A push button leaves the switch and shares the final return, so a value outside the enumeration
// also comes out as a button.
QAccessible::Role qtRole(AreaRole r) {
    switch (r) {
    case AreaRole::PageTab:
        return QAccessible::PageTab;
    case AreaRole::RadioButton:
        return QAccessible::RadioButton;
    case AreaRole::CheckBox:
        return QAccessible::CheckBox;
    case AreaRole::ComboBox:
        return QAccessible::ComboBox;
    case AreaRole::PushButton:
        break;
    }
    return QAccessible::Button;
}

View shownView(MainWindow& w) {
    return viewFromCell(w.view().currentView.load());
}

// One area of the window.
class AreaAccessible final : public PaintedPart<MainWindow> {
public:
    AreaAccessible(MainWindow* window, KeyStop stop) : PaintedPart(window), stop_(stop) {}

    // A screen reader can hold on to an area after the program has ended, so the getters below
    // test this before they touch the window.
    bool isValid() const override { return owner_ != nullptr && !owner_->ended(); }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) {
            return {};
        }
        const AreaAccess a = access();
        switch (t) {
        case QAccessible::Name:
            // The number is added after translation, so one source text serves a numbered row:
            // number 3 gives the translated text followed by "3", and 0 adds nothing.
            if (a.nameSource != nullptr) {
                return uiText(a.nameSource) +
                       (a.nameNumber > 0 ? QString::number(a.nameNumber) : QString());
            }
            return QString::fromStdString(a.name);
        case QAccessible::Value:
            return QString::fromStdString(a.value);
        default:
            return {};
        }
    }

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        // From where the window system placed the window (Qt's own idea can miss a move).
        const SkinArea& a = areaOf(owner_->skin(), stop_);
        return {placedOrigin(*owner_) + QPoint(a.x, a.y), QSize(a.width, a.height)};
    }
    QAccessible::Role role() const override {
        return isValid() ? qtRole(access().role) : QAccessible::Button;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const AreaAccess a = access();
        s.focusable = true;
        // The window keeps its key stop while another window is active, so the stop alone does not
        // prove that the keyboard is here.
        s.focused = owner_->isActiveWindow() && owner_->keyFocus() == stop_;
        s.checkable = a.checkable;
        s.checked = a.checked;
        s.selectable = a.role == AreaRole::PageTab;
        s.selected = a.role == AreaRole::PageTab && a.checked;
        s.invisible = !owner_->isVisible();
        return s;
    }

    KeyStop stop() const { return stop_; }

private:
    void pressed() override { owner_->pressArea(stop_); }

    // Dereferences the window, so callers check isValid() first.
    AreaAccess access() const {
        return areaAccess(owner_->skin(), shownView(*owner_), stop_, owner_->session().settings);
    }

    KeyStop stop_;
};

// The window: its children are the areas of the page shown.
class WindowAccessible final : public QAccessibleWidget {
public:
    explicit WindowAccessible(MainWindow* w) : QAccessibleWidget(w, QAccessible::Window) {}
    ~WindowAccessible() override {
        // The map holds the ids under which the children were registered, and deleting by id frees
        // the interface and its registration together.
        for (const auto& [stop, id] : children_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    // Where the window system placed the window, as for its areas.
    QRect rect() const override {
        return main().isVisible() ? QRect(placedOrigin(main()), main().size()) : QRect();
    }
    int childCount() const override { return static_cast<int>(areas().size()); }
    QAccessibleInterface* child(int index) const override {
        const std::vector<KeyStop> all = areas();
        if (index < 0 || index >= static_cast<int>(all.size())) {
            return nullptr;
        }
        return childFor(all[static_cast<std::size_t>(index)]);
    }
    // Comparing pointers works because childFor returns the same object for the same stop. An area
    // that is not on the page shown gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const std::vector<KeyStop> all = areas();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (childFor(all[i]) == child) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // The point is in screen coordinates, like the children's rectangles; where areas overlap, the
    // first in page order wins.
    QAccessibleInterface* childAt(int x, int y) const override {
        for (const KeyStop s : areas()) {
            QAccessibleInterface* c = childFor(s);
            if (c->rect().contains(x, y)) {
                return c;
            }
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const auto focus = main().keyFocus();
        return focus ? childFor(*focus) : nullptr;
    }

    // The child of one area, made once and kept for the window's life.
    QAccessibleInterface* childFor(KeyStop stop) const {
        const std::pair key(static_cast<int>(stop.table), stop.index);
        if (const auto it = children_.find(key); it != children_.end()) {
            return QAccessible::accessibleInterface(it->second);
        }
        auto* made = new AreaAccessible(&main(), stop);
        // Registering hands the object to Qt's cache, so only the id is kept. Children of a page
        // no longer shown stay here and are used again when it returns.
        children_.emplace(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    // What each area of the page says now against what it said when last asked: an area
    // checked or unchecked, or a function field given another function (by a click, the keys, the
    // mouse's own buttons or a program on the bus), is announced.
    void announceChanges() {
        std::map<std::pair<int, int>, Shown> now;
        for (const KeyStop s : areas()) {
            const AreaAccess a =
                areaAccess(main().skin(), shownView(main()), s, main().session().settings);
            const std::pair key(static_cast<int>(s.table), s.index);
            now.emplace(key, Shown{a.checked, a.value});
            const auto before = shown_.find(key);
            // An area absent from the last snapshot has nothing to be compared with, so the first
            // call, or areas that a page switch brings in, cause no burst of events.
            if (before == shown_.end()) {
                continue;
            }
            if (before->second.checked != a.checked) {
                QAccessible::State changed;
                // The state in this event marks which flag changed, not its new value, so it is
                // true for unchecking as well; the reader then asks state() for the result.
                changed.checked = true;
                QAccessibleStateChangeEvent e(childFor(s), changed);
                QAccessible::updateAccessibility(&e);
            }
            if (before->second.value != a.value) {
                QAccessibleValueChangeEvent e(childFor(s), QString::fromStdString(a.value));
                QAccessible::updateAccessibility(&e);
            }
        }
        // Replaces the whole snapshot, so areas that left the page are forgotten and come back
        // without an event.
        shown_ = std::move(now);
    }

private:
    struct Shown {
        bool checked = false;
        std::string value;
    };

    MainWindow& main() const { return *static_cast<MainWindow*>(widget()); }
    // Once the program has ended the list is empty, so the window reports no children and the skin
    // is not consulted.
    std::vector<KeyStop> areas() const {
        return main().ended() ? std::vector<KeyStop>{}
                              : viewAreas(shownView(main()), main().skin());
    }

    // Mutable because the const lookups make children on demand.
    mutable std::map<std::pair<int, int>, QAccessible::Id> children_;
    std::map<std::pair<int, int>, Shown> shown_;
};

} // namespace

// The casts in the two functions below rely on this pairing of window class and interface class.
void installMainWindowAccess() {
    installAccessible<MainWindow, WindowAccessible>();
}

void announceKeyFocus(MainWindow& window) {
    if (!QAccessible::isActive() || !window.keyFocus()) {
        return;
    }
    auto* w = static_cast<WindowAccessible*>(QAccessible::queryAccessibleInterface(&window));
    if (w == nullptr) {
        return;
    }
    QAccessibleInterface* child = w->childFor(*window.keyFocus());
    // The children change with the page, so the reader is told to reread them before it hears that
    // one has the focus.
    QAccessibleEvent reorder(w, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reorder);
    QAccessibleEvent focus(child, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void announceChanges(MainWindow& window) {
    // The snapshot is not updated while no client is active, so the next active call compares with
    // whatever was recorded last.
    if (!QAccessible::isActive()) {
        return;
    }
    if (auto* w = static_cast<WindowAccessible*>(QAccessible::queryAccessibleInterface(&window))) {
        w->announceChanges();
    }
}

} // namespace rivelo
