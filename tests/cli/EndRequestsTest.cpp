// Requests to end the program from outside: a signal reaches the message loop once, and a signal
// that was ignored when the program started (nohup, a background job) stays ignored.

#include <gtest/gtest.h>

#include <csignal>

#include <QCoreApplication>

#include "EndRequests.h"

namespace brisvale::testing {
namespace {

// Lets the message loop see what the signal handler wrote; the byte is there once raise()
// returns, so a few rounds of the loop are enough.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TEST(EndRequestsTest, ASignalGivesOneEndRequestAndAnIgnoredHangUpNone)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
    {
        brisvale::cli::EndRequests requests;
        int count = 0;
        QObject::connect(&requests, &brisvale::cli::EndRequests::requested, [&count] { ++count; });

        raise(SIGHUP);
        settle();
        EXPECT_EQ(count, 0) << "a hang-up ignored at the start asks for nothing";

        raise(SIGTERM);
        for (int i = 0; i < 1000 && count == 0; ++i)
            settle();
        settle();
        EXPECT_EQ(count, 1);
    }
    struct sigaction after {};
    sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    sigaction(SIGHUP, &before, nullptr);
}

}  // namespace
}  // namespace brisvale::testing
