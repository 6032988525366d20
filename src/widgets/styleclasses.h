#pragma once

#include <QString>
#include <QStringList>

#include <gsl/pointers>

class QWidget;

// Style classes: a widget's list of class names, kept in its dynamic property "class" (a
// QStringList), on which the application style sheet's class selectors match. The style-sheet
// engine caches what it resolved, so a change of the list re-polishes the widget; calls that
// leave the list as it was do nothing, since a re-polish re-resolves every rule of the widget.
void addClass(gsl::not_null<QWidget*> widget, const QString& name);
void addClasses(gsl::not_null<QWidget*> widget, const QStringList& names);
void removeClass(gsl::not_null<QWidget*> widget, const QString& name);
void removeClasses(gsl::not_null<QWidget*> widget, const QStringList& names);
void setClass(gsl::not_null<QWidget*> widget, const QString& name, bool on);
void setClass(gsl::not_null<QWidget*> widget, const QStringList& names, bool on);

// The widget's current style classes (empty when it has none).
QStringList styleClasses(gsl::not_null<const QWidget*> widget);
