// Test entry point: a QApplication on the offscreen platform, so that the Qt back ends can use
// fonts and paint devices and the window's tests their widgets without a display, then every test.
// Settings the tests and the programs they start write (ours, and Qt's file dialog history) go
// to a folder of the run's own, never to the settings of whoever runs the tests.

#include "common/qt_messages.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char *argv[])
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string settings = (std::filesystem::temp_directory_path() / "corvane-tests-XXXXXX").string();
    if (!mkdtemp(settings.data()))
        return 1;
    setenv("XDG_CONFIG_HOME", settings.c_str(), 1);
    // The offscreen platform's notes (it cannot size windows to hints) would bury the results.
    corvane::QuietQtMessages();
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(settings, ignored);
    return status;
}
