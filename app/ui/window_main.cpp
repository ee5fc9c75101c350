/*
 * Starts the Qt application, shows the splash when no arguments were given, builds the main form
 * from the settings and the command line, and defers showing it and opening the first input to the
 * event loop. It returns the loop's exit code.
 */
#include "app/ui/window_main.h"

#include "app/settings_location.h"
#include "app/ui/draw_form.h"
#include "app/ui/splash_form.h"

#include <QApplication>
#include <QTimer>

#include <iostream>
#include <memory>

namespace corvane {

int RunWindow(int &argc, char *argv[], Settings &settings, const CommandLine &commandLine,
              const std::filesystem::path &iniPath)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName("Corvane");
    QApplication::setDesktopFileName("corvane");

    // The splash greets a start without parameters while the window is built behind it.
    std::unique_ptr<TFormSplash> splash;
    // argc counts the program name, so 1 means no arguments.
    if (argc <= 1) {
        splash = std::make_unique<TFormSplash>();
        splash->show();
        // Lets the splash paint before the slow construction of the form blocks the thread.
        QApplication::processEvents();
    }

    WindowEnvironment environment;
    environment.iniPath = iniPath;
    environment.writeSettingsOnExit = !commandLine.noIni;
    environment.programFolder = CurrentExecutablePath().parent_path();
    environment.writeParameters = commandLine.writeParameters;
    environment.dpiAdjustment = commandLine.adjustDpi ? DpiAdjustment::EqualiseAxes : DpiAdjustment::Keep;
    TDrawForm form(settings, environment);
    form.SetHiddenMode(commandLine.hidden);

    if (commandLine.inputs.size() > 1)
        std::cerr << "corvane: the window shows one file; " << commandLine.inputs.front() << " is opened and the others are not\n";
    auto start = [&form, &commandLine] {
        form.show();
        if (!commandLine.inputs.empty())
            form.OpenFile(QString::fromStdString(commandLine.inputs.front()));
    };
    if (splash) {
        // Capturing splash by reference holds because it lives until exec returns; tying the timer
        // to form stops it firing once form is gone.
        QTimer::singleShot(kSplashMilliseconds, &form, [&splash, start] {
            splash->close();
            splash.reset();
            start();
        });
    } else {
        // A zero delay runs start as soon as the event loop begins.
        QTimer::singleShot(0, &form, start);
    }
    return application.exec();
}

} // namespace corvane
