/*
 * enter gives ownership of the busy flag only to the first guard. Moving a guard passes that
 * ownership on, and the owner's destructor clears the flag.
 */
#include "widgets/paramloopctx.h"

ParamLoopGuard::ParamLoopGuard(ParamLoopCtx* ctx, bool owns)
    : m_ctx(ctx)
    , m_owns(owns)
{
}

ParamLoopGuard::ParamLoopGuard(ParamLoopGuard&& other) noexcept
    : m_ctx(other.m_ctx)
    , m_owns(other.m_owns)
{
    other.m_owns = false;
}

ParamLoopGuard::~ParamLoopGuard()
{
    if (m_owns)
        m_ctx->m_busy = false;
}

ParamLoopCtx::ParamLoopCtx(QObject* parent)
    : QObject(parent)
{
}

ParamLoopGuard ParamLoopCtx::enter()
{
    const bool owns = !m_busy;
    if (owns)
        m_busy = true;
    return ParamLoopGuard(this, owns);
}
