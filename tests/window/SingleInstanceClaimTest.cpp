// The one instance's own protocol, on each system's socket or pipe: the first claim listens, a
// later one (from another thread, as from another process) finds it, asks it to show the window
// and is told no; once the first is gone the name is free again.

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "SingleInstance.h"

namespace {

using brisvale::window::SingleInstance;

TEST(SingleInstanceClaim, TheFirstListensALaterOneAsksItToShow)
{
    const QTemporaryDir history(QDir::tempPath() + QStringLiteral("/brisvale-claim-XXXXXX"));
    const QString name = brisvale::window::instanceServerName(history.path());
    ASSERT_FALSE(name.isEmpty());
    EXPECT_NE(name,
              brisvale::window::instanceServerName(history.path() + QStringLiteral("/other")));

    int shows = 0;
    {
        SingleInstance first(name);
        ASSERT_TRUE(first.claim());
        QObject::connect(&first, &SingleInstance::showRequested, [&shows] { ++shows; });
        for (int later = 0; later < 2; ++later) {
            std::atomic<int> answer = -1;
            std::thread second([&] { answer = SingleInstance(name).claim() ? 1 : 0; });
            // The first answers from the event loop.
            EXPECT_TRUE(QTest::qWaitFor([&] { return answer != -1; }, 10000));
            second.join();
            EXPECT_EQ(answer, 0);
        }
        EXPECT_EQ(shows, 2);
    }
    // The first one gone, the next start is a first one.
    SingleInstance next(name);
    EXPECT_TRUE(next.claim());
}

}  // namespace
