#pragma once

#include <QBoxLayout>
#include <QStackedWidget>
#include <QWidget>

#include <functional>
#include <type_traits>
#include <utility>

// Declarative construction of widget trees. A constructor writes its tree as nested callbacks
// that mirror the widgets' nesting; each step creates one widget (or a container with its
// layout), parents it, inserts it into the current layout and then runs the nested callback on
// the new node, synchronously and depth-first, so the order of the children in every layout is
// the order of the calls. Containers made here have zero contents margins; widgets go in with
// stretch 0 and default alignment.
//
// The record owns nothing: widgets belong to their Qt parents, records may be copied freely.
template <typename T>
struct UI;

// The nested step for a new node of widget type W. May be empty (then it is skipped).
template <typename W>
using UISetup = std::function<void(UI<W>&)>;

template <typename T>
struct UI
{
    // The layout this node's widget was inserted into; null for a root record, for a node
    // made by vlayout() and for the pages of a stacked widget.
    QBoxLayout* outer = nullptr;
    // The node's own layout, where children made through this record go; null for a leaf.
    QBoxLayout* layout = nullptr;
    // The node's widget, parent of every child made through this record.
    T* widget = nullptr;

    // Creates a W from `args` followed by a null parent, parents it to `widget`, inserts it into
    // `layout` (when there is one) and runs `setup` on it. Returns the new widget; on a record
    // whose widget is a QStackedWidget the page is created with the stack as parent, added as a
    // page, and its index is returned instead.
    template <typename W, typename... Args>
    auto add(const UISetup<W>& setup, Args&&... args)
    {
        if constexpr (std::is_base_of_v<QStackedWidget, T>) {
            auto* page = new W(std::forward<Args>(args)..., widget);
            const int index = widget->addWidget(page);
            if (setup) {
                UI<W> child{layout, nullptr, page};
                setup(child);
            }
            return index;
        } else {
            auto* child = new W(std::forward<Args>(args)..., nullptr);
            child->setParent(widget);
            if (layout)
                layout->addWidget(child);
            if (setup) {
                UI<W> record{layout, nullptr, child};
                setup(record);
            }
            return child;
        }
    }

    // A child row: a QWidget with a zero-margin QHBoxLayout.
    QWidget* hbox(const UISetup<QWidget>& setup) { return box<QHBoxLayout>(setup); }
    // A child column: a QWidget with a zero-margin QVBoxLayout.
    QWidget* vbox(const UISetup<QWidget>& setup) { return box<QVBoxLayout>(setup); }

    // Gives the node's own widget a zero-margin vertical layout.
    QVBoxLayout* vlayout(const UISetup<T>& setup)
    {
        auto* own = new QVBoxLayout(widget);
        own->setContentsMargins(0, 0, 0, 0);
        widget->setLayout(own);
        if (setup) {
            UI<T> record{nullptr, own, widget};
            setup(record);
        }
        return own;
    }

private:
    template <typename L>
    QWidget* box(const UISetup<QWidget>& setup)
    {
        auto* container = new QWidget(widget);
        auto* own = new L(container);
        own->setContentsMargins(0, 0, 0, 0);
        container->setLayout(own);
        if (layout)
            layout->addWidget(container);
        if (setup) {
            UI<QWidget> record{layout, own, container};
            setup(record);
        }
        return container;
    }
};
