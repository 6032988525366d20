#pragma once

#include "filters/filterfactory.h"

#include <QCoreApplication>

class MainCtx;

// The program's concrete filter factory: the one place that maps a filter id to its class
// and its display name. Some filters need the global context, which is created after the
// factory, hence setMainCtx.
//
// Threads: name runs on the GUI and display threads, create on the GUI thread and export
// tasks; both only read. The context pointer is written once, on the GUI thread, before any
// filter is asked for.
class HolvikFilterFactory : public FilterFactory
{
    Q_DECLARE_TR_FUNCTIONS(HolvikFilterFactory)

public:
    HolvikFilterFactory();
    ~HolvikFilterFactory() override;

    void setMainCtx(MainCtx* ctx) { m_mainCtx = ctx; }
    MainCtx* mainCtx() const { return m_mainCtx; }

    QString name(ImageFilter::ImageFilterId id) const override;
    // Null for an id outside 0 to 17, and for the trim and wheel-point filters while no
    // context is set.
    std::unique_ptr<ImageFilter> create(ImageFilter::ImageFilterId id) const override;

private:
    MainCtx* m_mainCtx = nullptr;
};
