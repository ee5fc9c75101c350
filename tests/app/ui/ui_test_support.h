#pragma once

// What the window and dialog tests share: waiting for the worker, small drawings and pictures
// made in the test, and a window wired to a folder of the test's own.

#include "app/settings.h"
#include "app/ui/draw_form.h"
#include "support/temporary_folder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvane::test {

// Runs the event loop until `done` holds or the time is up; returns whether it holds.
inline bool WaitUntil(const std::function<bool()> &done, int milliseconds = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A text DXF with the given header extents and LINE entities (x1, y1, x2, y2, colour number).
struct TestLine {
    double x1, y1, x2, y2;
    int colour = 7;
};
inline std::string DrawingText(double maxX, double maxY, const std::vector<TestLine> &lines,
                               const std::string &moreEntities = {})
{
    std::string text = "0\nSECTION\n2\nHEADER\n9\n$EXTMIN\n10\n0\n20\n0\n9\n$EXTMAX\n10\n" + std::to_string(maxX) +
                       "\n20\n" + std::to_string(maxY) + "\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (const TestLine &line : lines) {
        text += "0\nLINE\n8\n0\n62\n" + std::to_string(line.colour) + "\n10\n" + std::to_string(line.x1) + "\n20\n" +
                std::to_string(line.y1) + "\n11\n" + std::to_string(line.x2) + "\n21\n" + std::to_string(line.y2) + "\n";
    }
    text += moreEntities;
    text += "0\nENDSEC\n0\nEOF\n";
    return text;
}

inline std::filesystem::path WriteFile(const std::filesystem::path &path, const std::string &text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

inline std::filesystem::path WritePicture(const std::filesystem::path &path, int width, int height,
                                          QColor colour = QColor(40, 120, 200))
{
    std::filesystem::create_directories(path.parent_path());
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    image.save(QString::fromStdString(path.string()));
    return path;
}

// The window on the offscreen screen, with dialogs that need a person turned off and a settings
// file of its own that it does not write.
class WindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_settings.options.show = false;
        m_settings.options.notice = false;
        MakeForm();
    }

    void MakeForm()
    {
        m_form.reset();
        WindowEnvironment environment;
        environment.iniPath = m_dir / "corvane.ini";
        environment.writeSettingsOnExit = false;
        environment.programFolder = m_dir;
        environment.interactive = false;
        m_form = std::make_unique<TDrawForm>(m_settings, environment);
        m_form->setWindowState(Qt::WindowNoState);
        m_form->resize(1000, 760);
        m_form->show();
        WaitUntil([&] { return m_form->isVisible(); }, 2000);
    }

    // Opens a file and waits until the window is idle again.
    void Open(const std::filesystem::path &path)
    {
        m_form->OpenFile(QString::fromStdString(path.string()));
        ASSERT_TRUE(WaitUntil([&] { return !m_form->Busy(); })) << "the open of " << path << " did not end";
    }

    void WaitIdle()
    {
        ASSERT_TRUE(WaitUntil([&] { return !m_form->Busy(); })) << "the window did not become idle";
    }

    template <typename T>
    T *Find(const char *objectName) const
    {
        return m_form->findChild<T *>(objectName);
    }

    TemporaryFolder m_folder;
    const std::filesystem::path m_dir = m_folder.Path();
    Settings m_settings;
    std::unique_ptr<TDrawForm> m_form;
};

// Runs `act` on the modal dialog that the next statement opens, once it is shown.
inline void WhenDialogOpens(std::function<void(QWidget *)> act)
{
    // Owned by the application and gone once it has acted, so no test leaves it behind.
    auto *timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

} // namespace corvane::test
