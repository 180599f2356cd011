// Test main for screen and event-loop tests: a QApplication on the offscreen platform, with the
// program's main queue on its event loop.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/dispatch/qt_main_queue.h"
#include "support/test_env.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testenv::setUp();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    dispatch::QtMainQueue mainQueue;
    dispatch::setMainQueue(&mainQueue);
    return testenv::finish(RUN_ALL_TESTS());
}
