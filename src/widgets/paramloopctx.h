#pragma once

#include <QObject>

class ParamLoopCtx;

// Proof of having entered a ParamLoopCtx. Tests true only when it owns the context; the owner
// releases it when it goes out of scope (also through an exception).
class ParamLoopGuard
{
public:
    ParamLoopGuard(ParamLoopGuard&& other) noexcept;
    ParamLoopGuard(const ParamLoopGuard&) = delete;
    ParamLoopGuard& operator=(const ParamLoopGuard&) = delete;
    ParamLoopGuard& operator=(ParamLoopGuard&&) = delete;
    ~ParamLoopGuard();

    explicit operator bool() const { return m_owns; }

private:
    friend class ParamLoopCtx;
    ParamLoopGuard(ParamLoopCtx* ctx, bool owns);

    ParamLoopCtx* m_ctx;
    bool m_owns;
};

// Breaks the echo of a two-way binding between a widget and a value held elsewhere. Both
// directions of the binding do their work only under an owning guard of the binding's one
// context: the synchronous echo (the widget's change writes the value, whose change signal
// would write the widget again) enters while the first guard lives and gets a non-owning
// guard, so it skips its work. GUI thread only: a plain flag, no lock.
class ParamLoopCtx : public QObject
{
    Q_OBJECT
public:
    explicit ParamLoopCtx(QObject* parent);

    [[nodiscard]] ParamLoopGuard enter();
    bool isBusy() const { return m_busy; }

private:
    friend class ParamLoopGuard;
    bool m_busy = false;
};
