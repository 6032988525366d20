// Editors write parameters on the GUI thread while the display thread and export tasks read
// them: one writer and one reader per parameter type, checked for torn values here and for
// races under ThreadSanitizer (scripts/tsan.sh).
#include "filters/filterparameterbool.h"
#include "filters/filterparametercolor.h"
#include "filters/filterparameterenum.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/filterparameterintrange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

constexpr int kWrites = 20000;

// Runs `write(i)` kWrites times on one thread while another calls `read()` until the writer
// is done; `read` returns false on a value that was never written.
template <typename Write, typename Read>
void stress(FilterParameter& parameter, Write write, Read read)
{
    std::atomic<int> updates{0};
    QObject::connect(&parameter, &FilterParameter::updated, &parameter, [&] { updates.fetch_add(1); },
                     Qt::DirectConnection);
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::atomic<bool> readerStarted{false};
    std::thread reader([&] {
        readerStarted.store(true);
        while (!done.load()) {
            if (!read())
                bad.fetch_add(1);
            if (!parameter.toJson().contains(QStringLiteral("value")))
                bad.fetch_add(1);
            (void)parameter.enabled();
        }
    });
    std::thread writer([&] {
        while (!readerStarted.load()) // overlap the two threads even on a loaded machine
            std::this_thread::yield();
        for (int i = 0; i < kWrites; ++i) {
            write(i);
            if (i % 1000 == 0)
                parameter.setEnabled(i % 2000 == 0);
        }
        done.store(true);
    });
    writer.join();
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    // Every write alternates the value, so every write is a change.
    EXPECT_EQ(updates.load(), kWrites);
}

TEST(FilterParameterStress, Bool)
{
    FilterParameterBool p(u"b", true);
    stress(p, [&](int i) { p.setValue(i % 2 == 0 ? false : true); }, [&] { (void)p.value(); return true; });
}

TEST(FilterParameterStress, Color)
{
    const QColor a(10, 20, 30, 40);
    const QColor b(200, 150, 100, 250);
    FilterParameterColor p(u"c", b);
    stress(p, [&](int i) { p.setValue(i % 2 == 0 ? a : b); },
           [&] {
               const QColor v = p.value();
               return v == a || v == b;
           });
}

TEST(FilterParameterStress, Enum)
{
    FilterParameterEnum p(u"e", -1, {{1, QStringLiteral("one")}, {2, QStringLiteral("two")}});
    stress(p, [&](int i) { p.setValue(1 + i % 2); },
           [&] {
               const int v = p.value();
               return v == -1 || v == 1 || v == 2;
           });
}

TEST(FilterParameterStress, IntRange)
{
    FilterParameterIntRange p(u"i", -1, 0, 100);
    stress(p, [&](int i) { p.setValue(i % 2 == 0 ? 0x12345678 : -0x12345678); },
           [&] {
               const int v = p.value();
               return v == -1 || v == 0x12345678 || v == -0x12345678;
           });
}

TEST(FilterParameterStress, FloatRange)
{
    FilterParameterFloatRange p(u"f", -1.0f, 0, 1, 0.1f);
    stress(p, [&](int i) { p.setValue(i % 2 == 0 ? 0.25f : 1e30f); },
           [&] {
               const float v = p.value();
               return v == -1.0f || v == 0.25f || v == 1e30f;
           });
}

} // namespace
