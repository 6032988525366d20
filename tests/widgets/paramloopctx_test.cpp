#include "widgets/paramloopctx.h"

#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(ParamLoopCtx, GuardOwnershipAndRelease)
{
    ParamLoopCtx ctx(nullptr);
    {
        ParamLoopGuard outer = ctx.enter();
        EXPECT_TRUE(outer);
        EXPECT_TRUE(ctx.isBusy());
        {
            ParamLoopGuard inner = ctx.enter();
            EXPECT_FALSE(inner);
        }
        // The non-owning guard went first: the context stays busy.
        EXPECT_TRUE(ctx.isBusy());
        EXPECT_FALSE(ctx.enter());
    }
    EXPECT_FALSE(ctx.isBusy());

    // Independent contexts do not block each other.
    ParamLoopCtx other(nullptr);
    ParamLoopGuard a = ctx.enter();
    ParamLoopGuard b = other.enter();
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
}

TEST(ParamLoopCtx, ExceptionInGuardedWorkLeavesContextIdle)
{
    ParamLoopCtx ctx(nullptr);
    EXPECT_THROW(
        {
            auto guard = ctx.enter();
            throw std::runtime_error("work failed");
        },
        std::runtime_error);
    EXPECT_FALSE(ctx.isBusy());
    EXPECT_TRUE(ctx.enter());
}

// A number held elsewhere, with a synchronous change signal (like a filter parameter).
class NumberValue : public QObject
{
    Q_OBJECT
public:
    double value() const { return m_value; }
    void setValue(double value)
    {
        ++writes;
        if (value == m_value)
            return;
        m_value = value;
        emit valueChanged(m_value);
    }
    int writes = 0;

signals:
    void valueChanged(double value);

private:
    double m_value = 0.0;
};

// Binds a line edit both ways to the number: typing writes the number; the number shows with
// two decimals.
void bind(QLineEdit* edit, NumberValue* number, ParamLoopCtx* ctx)
{
    QObject::connect(edit, &QLineEdit::textChanged, number, [=](const QString& text) {
        auto guard = ctx->enter();
        if (!guard)
            return;
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (ok)
            number->setValue(value);
    });
    QObject::connect(number, &NumberValue::valueChanged, edit, [=](double value) {
        auto guard = ctx->enter();
        if (!guard)
            return;
        edit->setText(QString::number(value, 'f', 2));
    });
}

TEST(ParamLoopCtx, TwoWayBindingDoesNotEcho)
{
    QLineEdit edit;
    NumberValue number;
    auto* ctx = new ParamLoopCtx(&edit);
    bind(&edit, &number, ctx);
    QSignalSpy edits(&edit, &QLineEdit::textChanged);

    // The user types "1.5": the number follows, the text is not rewritten to "1.50".
    edit.setText(QStringLiteral("1.5"));
    EXPECT_EQ(number.value(), 1.5);
    EXPECT_EQ(number.writes, 1);
    EXPECT_EQ(edit.text(), QStringLiteral("1.5"));
    EXPECT_EQ(edits.count(), 1);
    EXPECT_FALSE(ctx->isBusy());

    // A change from outside (a reset) reaches the widget, and does not write the value back.
    number.setValue(2.0);
    EXPECT_EQ(edit.text(), QStringLiteral("2.00"));
    EXPECT_EQ(number.writes, 2);
    EXPECT_EQ(edits.count(), 2);
}

} // namespace

#include "paramloopctx_test.moc"
