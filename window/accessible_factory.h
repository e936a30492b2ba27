#pragma once
// Installs, once per pair, Qt's accessibility factory that gives each Widget (a painted window
// whose parts are no widgets) the accessible interface Accessible(Widget*).
#include <QAccessible>
#include <QObject>
#include <QString>

namespace rivelo {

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
