/*
 * Keeps a widget's style classes in its "class" property. Each add or remove reads the current
 * list, edits a copy and writes it back only if it changed, re-polishing the widget so the style
 * sheet's class selectors match again. The setClass overloads just choose between adding and
 * removing.
 */
#include "widgets/styleclasses.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace styleclasses_detail {

constexpr const char* kProperty = "class";

void store(QWidget* widget, const QStringList& classes)
{
    widget->setProperty(kProperty, classes);
    // Polishing after the property is set makes the style re-resolve the widget's rules against
    // the new list.
    widget->style()->polish(widget);
}

} // namespace styleclasses_detail

QStringList styleClasses(gsl::not_null<const QWidget*> widget)
{
    return widget->property(styleclasses_detail::kProperty).toStringList();
}

void addClass(gsl::not_null<QWidget*> widget, const QString& name)
{
    addClasses(widget, QStringList{name});
}

void addClasses(gsl::not_null<QWidget*> widget, const QStringList& names)
{
    QStringList classes = styleClasses(widget);
    bool changed = false;
    for (const QString& name : names) {
        // Names already present, and repeats within names, are added only once, so the list holds
        // no duplicates.
        if (!classes.contains(name)) {
            classes.append(name);
            changed = true;
        }
    }
    if (changed)
        styleclasses_detail::store(widget, classes);
}

void removeClass(gsl::not_null<QWidget*> widget, const QString& name)
{
    removeClasses(widget, QStringList{name});
}

void removeClasses(gsl::not_null<QWidget*> widget, const QStringList& names)
{
    QStringList classes = styleClasses(widget);
    bool changed = false;
    for (const QString& name : names)
        changed = classes.removeOne(name) || changed;
    if (changed)
        styleclasses_detail::store(widget, classes);
}

void setClass(gsl::not_null<QWidget*> widget, const QString& name, bool on)
{
    if (on)
        addClass(widget, name);
    else
        removeClass(widget, name);
}

void setClass(gsl::not_null<QWidget*> widget, const QStringList& names, bool on)
{
    if (on)
        addClasses(widget, names);
    else
        removeClasses(widget, names);
}
