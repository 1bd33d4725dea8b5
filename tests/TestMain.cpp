// The one test main: GUI test programs get a QApplication before any test runs, programs of Qt
// Core alone a QCoreApplication.
#include <gtest/gtest.h>

#if defined(BRISVALE_TEST_GUI)
#include <QApplication>
#elif defined(BRISVALE_TEST_CORE)
#include <QCoreApplication>
#endif

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
#ifdef BRISVALE_TEST_GUI
    // Listing the tests (at build time, without the test's environment) needs no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QApplication app(argc, argv);
#elif defined(BRISVALE_TEST_CORE)
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
