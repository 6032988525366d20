#pragma once

#include "filters/filterfactory.h"

class MainCtx;

// The program's concrete filter factory. Some filters need the global context, which is
// created after the factory, hence setMainCtx.
class HolvikFilterFactory : public FilterFactory
{
public:
    HolvikFilterFactory();
    ~HolvikFilterFactory() override;

    void setMainCtx(MainCtx* ctx) { m_ctx = ctx; }
    MainCtx* mainCtx() const { return m_ctx; }

private:
    MainCtx* m_ctx = nullptr;
};
