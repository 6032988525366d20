#include "player/pixelformathandover.h"

#include "testthread.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The requesting side runs on a thread of its own, as the display thread does; the test plays
// the GUI thread and answers (or not) when the request has been posted.
struct Rig {
    PixelFormatHandover handover;
    std::atomic<bool> posted{false};
    std::atomic<bool> abandon{false};
    std::atomic<int> result{-1}; // -1 while the request runs, else 0 or 1
    std::vector<int> handled;    // the formats answered, on the test's thread

    std::unique_ptr<TestThread> request(int format)
    {
        posted = false;
        result = -1;
        return std::make_unique<TestThread>([this, format] {
            const bool answered = handover.request(format, [this] { posted = true; }, [this] { return abandon.load(); });
            result = answered ? 1 : 0;
        });
    }
    void answer()
    {
        handover.answer([this](int format) { handled.push_back(format); });
    }
};

TEST(PixelFormatHandover, AnAnsweredRequestReturnsAfterTheHandlerRan)
{
    Rig rig;
    auto thread = rig.request(23);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.posted.load(); }, 5000));
    EXPECT_EQ(rig.result, -1) << "the request waits for its answer";
    rig.answer();
    ASSERT_TRUE(thread->join(5000));
    EXPECT_EQ(rig.result, 1);
    EXPECT_EQ(rig.handled, std::vector<int>{23});
}

// The GUI thread may itself be waiting for the requester (stopping it, or destroying the
// player): the request gives up, and its answer, arriving late, finds nothing to do.
TEST(PixelFormatHandover, AnAbandonedRequestReturnsAndItsLateAnswerDoesNothing)
{
    Rig rig;
    auto thread = rig.request(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.posted.load(); }, 5000));
    rig.abandon = true;
    ASSERT_TRUE(thread->join(5000));
    EXPECT_EQ(rig.result, 0);
    rig.answer();
    EXPECT_TRUE(rig.handled.empty());

    // The next request is answered as usual.
    rig.abandon = false;
    thread = rig.request(7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.posted.load(); }, 5000));
    rig.answer();
    ASSERT_TRUE(thread->join(5000));
    EXPECT_EQ(rig.result, 1);
    EXPECT_EQ(rig.handled, std::vector<int>{7});
}

} // namespace
