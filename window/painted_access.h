#pragma once
// Screen readers' view of windows the program paints itself, whose parts are no widgets: a part
// of such a window (PaintedPart), and the factory that gives each window its own accessible
// interface (installAccessible).
#include <QAccessible>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QWindow>

namespace rivelo {

// A part of a painted window `Owner`: a leaf with one action, press, that does what a click on the
// part does (pressed()). Its parent is the window's own interface.
template <typename Owner>
class PaintedPart : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit PaintedPart(Owner* owner) : owner_(owner) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return owner_ != nullptr ? owner_->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(owner_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) {
            pressed();
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    virtual void pressed() = 0;
    QPointer<Owner> owner_;
};

template <typename Widget, typename Accessible>
QAccessibleInterface* accessibleOf(const QString& className, QObject* object) {
    if (className == QLatin1String(Widget::staticMetaObject.className())) {
        if (auto* widget = qobject_cast<Widget*>(object)) {
            return new Accessible(widget);
        }
    }
    return nullptr;
}

template <typename Widget, typename Accessible> void installAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(accessibleOf<Widget, Accessible>);
        return true;
    }();
    (void)installed;
}

} // namespace rivelo
