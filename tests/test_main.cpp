// Test entry point: a QApplication on the offscreen platform, so that the Qt back ends can use
// fonts and paint devices and the window's tests their widgets without a display, then every test.

#include "common/qt_messages.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char *argv[])
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The offscreen platform's notes (it cannot size windows to hints) would bury the results.
    corvane::QuietQtMessages();
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
