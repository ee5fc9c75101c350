// The main window on the offscreen screen: opening, zooming, the status bar, recent files,
// drops, failed opens and the responsiveness of a large load.

#include "app/ui/file_filters.h"
#include "app/ui/save_dialog.h"
#include "output/open_picture.h"

#include "ui_test_support.h"

#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QWheelEvent>

#include <cstdlib>
#include <sstream>

namespace fs = std::filesystem;

namespace corvane {
namespace {

using test::DrawingText;
using test::WaitUntil;
using test::WritePicture;

// A missing panel gives a text that names it instead of a null dereference. That text never equals
// an expected value, so the failure message shows which panel was absent.
QString PanelText(const TDrawForm &form, const char *name)
{
    const QLabel *panel = form.findChild<QLabel *>(name);
    return panel ? panel->text() : QString("<no panel %1>").arg(name);
}

// ---- File dialog entries ------------------------------------------------------------------

TEST(FileFilters, OpenAndSaveEntriesInTheirFixedOrder)
{
    const auto open = OpenFilterEntries();
    // Nineteen open entries, with "All graphics" first and DXF second.
    ASSERT_EQ(open.size(), 19u);
    EXPECT_EQ(open[0].caption, "All graphics");
    EXPECT_EQ(open[1].caption, "Drawing Interchange Format (DXF)");
    EXPECT_EQ(open[18].caption, "Camera RAW (CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;MRW;SRF;MRW)");
    EXPECT_EQ(NameFilterText(open[3]), "JPEG Bitmap (JPG;JPEG;JPE) (*.jpg *.jpeg *.jpe)");

    const auto save = SaveFilterEntries();
    // Save entries are numbered from 1 in the calls below: entry n is save[n - 1], so entry 6 is
    // the OS/2 bitmap at save[5] and entry 22 is SVG. Entry 0 stands for no entry and has no
    // extension.
    ASSERT_EQ(save.size(), 22u) << "the 21 entries and SVG";
    EXPECT_EQ(save[0].caption, "JPEG Bitmap (JPG)");
    EXPECT_EQ(save[5].caption, "OS/2 Bitmap (BMP)");
    EXPECT_EQ(save[20].caption, "Windows Icon (ICO)");
    EXPECT_EQ(save[21].patterns, "*.svg");
    EXPECT_EQ(SaveEntryExtension(15), ".wmf");
    EXPECT_EQ(SaveEntryExtension(0), std::nullopt);
    // Two entries write ".bmp": the one chosen last is kept.
    EXPECT_EQ(SaveEntryForExtension(".bmp", 6), 6);
    // Entry 1 writes JPEG, not ".bmp", so the first entry that writes ".bmp" is chosen, which is
    // 5. The match ignores case. An extension that no entry writes gives 0.
    EXPECT_EQ(SaveEntryForExtension(".BMP", 1), 5);
    EXPECT_EQ(SaveEntryForExtension(".xyz", 1), 0);
}

TEST(FileFilters, AllGraphicsMatchesEveryOpenedKindInAnyCase)
{
    // The extension is matched in any case.
    for (const char *name : {"a.dxf", "B.TIF", "c.Jpeg", "d.wbmp", "e.nef", "f.emf", "g.pbm"})
        EXPECT_TRUE(MatchesAllGraphics(name)) << name;
    // "dxf" has no extension at all, and only the last extension counts, so "archive.tif.gz" is a
    // .gz file.
    for (const char *name : {"notes.txt", "plan.dwg", "dxf", "archive.tif.gz"})
        EXPECT_FALSE(MatchesAllGraphics(name)) << name;
}

TEST(FileFilters, DropTakesTheFirstPictureOfTheNamesInOrder)
{
    test::TemporaryFolder folder;
    const fs::path root = folder.Path();
    test::WriteFile(root / "tree" / "b.png", "x");
    const fs::path deep = test::WriteFile(root / "tree" / "a" / "deep.dxf", "x");
    test::WriteFile(root / "tree" / "a" / "readme.txt", "x");
    const fs::path loose = test::WriteFile(root / "loose.JPG", "x");
    test::WriteFile(root / "empty" / "notes.txt", "x");
    // Inside "tree", the sub-folder "a" sorts before "b.png" and is searched first. deep.dxf is
    // found there before b.png, and readme.txt is skipped.
    EXPECT_EQ(FindDroppedPicture({root / "tree"}), deep) << "sub-folders where they come in sorted order";
    // The names are tried in the order given: the empty folder yields nothing, so the loose JPG is
    // taken before "tree" is reached.
    EXPECT_EQ(FindDroppedPicture({root / "empty", loose, root / "tree"}), loose);
    EXPECT_EQ(FindDroppedPicture({root / "empty", root / "empty" / "notes.txt"}), std::nullopt);
    EXPECT_EQ(FindDroppedPicture({root / "missing.dxf"}), std::nullopt) << "a name that is not there yields nothing";
}

// ---- Opening and the status bar -----------------------------------------------------------

class MainWindow : public test::WindowTest {
protected:
    // A drag that enters the window and drops there, as the desktop sends them.
    void Drop(QMimeData &data)
    {
        // Both events go to the viewport, which is where the window takes drops.
        QWidget *target = m_form->View()->viewport();
        const QPoint at(50, 50);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // Qt delivers a drop only after a drag-enter that was accepted, so the drop below tests
        // nothing unless this holds.
        ASSERT_TRUE(enter.isAccepted()) << "the window takes dragged files";
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }
};

TEST_F(MainWindow, OpeningADrawingShowsItAndEnablesSave)
{
    m_settings.options.size = 3;
    m_settings.options.width = 800;
    m_settings.options.height = 600;
    const fs::path plan = test::WriteFile(m_dir / "plan.dxf", DrawingText(100, 50, {{0, 0, 100, 50, 1}}));
    QAction *save = Find<QAction>("Save1");
    ASSERT_NE(save, nullptr);
    // Before any open, Save, Print and Acquire are all disabled.
    EXPECT_FALSE(save->isEnabled()) << "Save waits for a file";
    EXPECT_FALSE(Find<QAction>("Print1")->isEnabled());
    EXPECT_FALSE(Find<QAction>("Acquire1")->isEnabled()) << "commands of later work are shown, disabled";

    Open(plan);
    ASSERT_TRUE(m_form->FileLoaded());
    EXPECT_TRUE(save->isEnabled());
    // 100 x 50 with 3 % margins fitted into 800 x 600.
    EXPECT_EQ(m_form->View()->Image().size(), QSize(800, 400));
    // The status panels show the rendered size and a zoom of 100 %, since a drawing is rendered at
    // its size rather than magnified.
    EXPECT_EQ(PanelText(*m_form, "StatusPanel1"), "Size: 800 x 400");
    EXPECT_EQ(PanelText(*m_form, "StatusPanel2"), "Zoom: 100 %");
    EXPECT_TRUE(m_form->windowTitle().startsWith("Corvane ")) << m_form->windowTitle().toStdString();
    EXPECT_TRUE(m_form->windowTitle().endsWith(" - plan.dxf")) << m_form->windowTitle().toStdString();
    // A successful open adds the full path to the recent list.
    EXPECT_EQ(m_settings.recentFiles, std::vector<std::string>{plan.string()});
}

TEST_F(MainWindow, ZoomFitOfA1600By1200PictureInAn800By500View)
{
    const fs::path photo = WritePicture(m_dir / "photo.png", 1600, 1200);
    // A fixed view size makes the fit independent of the window's layout.
    m_form->View()->setFixedSize(800, 500);
    Open(photo);
    ASSERT_EQ(m_form->View()->Image().size(), QSize(1600, 1200)) << "a picture opens at its own size";
    m_form->ZoomFit();
    // 1600 / 800 = 0.5 and 500 / 1200 = 0.41667. The smaller ratio fits both sides, so the zoom is
    // 41.6667 % and the panel shows it rounded to 42 %.
    EXPECT_NEAR(m_form->View()->ZoomPercent(), 41.6667, 0.001);
    EXPECT_EQ(PanelText(*m_form, "StatusPanel2"), "Zoom: 42 %");
}

TEST_F(MainWindow, ZoomInRendersADrawingAgainAndMagnifiesAPhoto)
{
    // With noZoom on, zooming a drawing renders it again at a larger size, about 1.5 times each
    // side, and the zoom stays at 100 %.
    m_settings.options.noZoom = true;
    m_settings.options.size = 3;
    m_settings.options.width = 600;
    m_settings.options.height = 400;
    Open(test::WriteFile(m_dir / "plan.dxf", DrawingText(100, 50, {{0, 0, 100, 50}})));
    const QSize before = m_form->View()->Image().size();
    m_form->ZoomIn();
    // Zoom-in on a drawing renders again in the background, so the test waits until the image size
    // has changed and the window is no longer busy.
    ASSERT_TRUE(WaitUntil([&] { return !m_form->Busy() && m_form->View()->Image().size() != before; }));
    const QSize after = m_form->View()->Image().size();
    EXPECT_NEAR(after.width(), before.width() * 1.5, 1.0);
    EXPECT_NEAR(after.height(), before.height() * 1.5, 1.0);
    EXPECT_DOUBLE_EQ(m_form->View()->ZoomPercent(), 100);
    EXPECT_EQ(PanelText(*m_form, "StatusPanel2"), "Zoom: 100 %");

    Open(WritePicture(m_dir / "photo.png", 300, 200));
    m_form->ZoomIn();
    // A photo keeps its bitmap, and the zoom goes from 100 % to 200 %.
    EXPECT_DOUBLE_EQ(m_form->View()->ZoomPercent(), 200);
    EXPECT_EQ(m_form->View()->Image().size(), QSize(300, 200)) << "a photo is magnified, not resized";
}

TEST_F(MainWindow, ZoomingBeyondTheBitmapLimitRendersTheRegionInSight)
{
    m_settings.options.noZoom = true;
    m_settings.options.size = 1; // by width
    m_settings.options.width = 20000;
    // A long thin drawing: 20000 pixels wide and about 200 high.
    Open(test::WriteFile(m_dir / "strip.dxf", DrawingText(100, 1, {{0, 0, 100, 1}})));
    // Each zoom-in multiplies the render by 1.5: 20000 becomes 30000, which still fits one bitmap,
    // and then 45000, which passes the 32767 limit a side.
    ASSERT_EQ(m_form->View()->Image().width(), 20000);
    m_form->ZoomIn();
    WaitIdle();
    EXPECT_FALSE(m_form->View()->ShowsRegion()) << "30000 pixels are still one bitmap";
    m_form->ZoomIn();
    WaitIdle();
    PictureView *view = m_form->View();
    ASSERT_TRUE(view->ShowsRegion()) << "45000 pixels pass the limit of 32767 a side";
    // The content keeps the full 45000 width. Only the rendered region is smaller, and it covers
    // what is in sight.
    EXPECT_EQ(view->ContentSize().width(), 45000);
    EXPECT_LT(view->Image().width(), 32768);
    EXPECT_TRUE(QRect(view->ImageOrigin(), view->Image().size()).contains(view->VisibleContentRect()));
    // rfind from position 0 is a starts-with test: the panel reports the full content size, not
    // the region's.
    EXPECT_EQ(PanelText(*m_form, "StatusPanel1").toStdString().rfind("Size: 45000 x ", 0), 0u)
        << PanelText(*m_form, "StatusPanel1").toStdString();

    // Scrolling to the far end brings the region there.
    view->SetScrollPosition(QPoint(view->horizontalScrollBar()->maximum(), 0));
    // Scrolling renders a new region in the background, so the test waits until the region covers
    // the visible rect again.
    ASSERT_TRUE(WaitUntil([&] {
        return !m_form->Busy() &&
               QRect(view->ImageOrigin(), view->Image().size()).contains(view->VisibleContentRect());
    }));
    // The far end lies past 30000, so the region's origin has moved there.
    EXPECT_GT(view->ImageOrigin().x(), 30000);
}

TEST_F(MainWindow, PointerOverPixelShowsItsPosition)
{
    Open(WritePicture(m_dir / "photo.png", 300, 200));
    PictureView *view = m_form->View();
    // ViewPointOf gives the viewport point of content pixel (10.5, 20.5) in device pixels.
    // Dividing by the device ratio gives the logical position a mouse event carries. The middle of
    // a pixel avoids rounding to its neighbour.
    const QPointF at = view->ViewPointOf(QPointF(10.5, 20.5)) / view->DeviceRatio();
    QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_EQ(PanelText(*m_form, "StatusPanel3"), "Position: 10 x 20");
}

TEST_F(MainWindow, PointerOverADrawingShowsDrawingUnits)
{
    m_settings.options.size = 3;
    m_settings.options.width = 1060;
    m_settings.options.height = 1060;
    // 100 x 100 with margins of 3 on each side: 10 pixels a unit, the corner at (-3, 103).
    Open(test::WriteFile(m_dir / "square.dxf", DrawingText(100, 100, {{0, 0, 100, 100}})));
    PictureView *view = m_form->View();
    // At 10 pixels a unit with the corner at (-3, 103), pixel (131, 231) gives x = -3 + 13.1 =
    // 10.1 and y = 103 - 23.1 = 79.9. The y axis of the drawing points up.
    const QPointF at = view->ViewPointOf(QPointF(131, 231)) / view->DeviceRatio();
    QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    EXPECT_EQ(PanelText(*m_form, "StatusPanel3"), "Position: 10.1 x 79.9");
}

TEST_F(MainWindow, MiddleButtonPansAndTheWheelZoomsAPhotoAboutThePointer)
{
    Open(WritePicture(m_dir / "photo.png", 3000, 2000));
    PictureView *view = m_form->View();
    view->SetMode(PictureView::Mode::Select); // panning with the middle button works in every mode
    const QPointF start(300, 300);
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::MiddleButton, Qt::MiddleButton);
    send(QEvent::MouseMove, start - QPointF(120, 80), Qt::NoButton, Qt::MiddleButton);
    send(QEvent::MouseButtonRelease, start - QPointF(120, 80), Qt::MiddleButton, Qt::NoButton);
    // Dragging the content 120 x 80 logical pixels up and left scrolls by the same amount in
    // device pixels.
    EXPECT_EQ(view->ScrollPosition(), (QPointF(120, 80) * view->DeviceRatio()).toPoint());

    const QPointF pointer(200, 150);
    const QPointF under = view->ContentPointAt(pointer * view->DeviceRatio());
    // One notch of the wheel is an angle delta of 120, which zooms from 100 % to 125 %.
    QWheelEvent wheel(pointer, view->viewport()->mapToGlobal(pointer), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_NEAR(view->ZoomPercent(), 125, 1e-9);
    // The content point under the pointer is measured before and after the zoom. It must stay
    // within a pixel, so the zoom is about the pointer and not about a corner.
    const QPointF still = view->ContentPointAt(pointer * view->DeviceRatio());
    EXPECT_NEAR(still.x(), under.x(), 1.0);
    EXPECT_NEAR(still.y(), under.y(), 1.0);
}

// ---- Recent files, drops, failures --------------------------------------------------------

TEST_F(MainWindow, RecentFilesKeepFourMostRecentFirst)
{
    std::vector<fs::path> files;
    for (int i = 1; i <= 5; ++i)
        files.push_back(test::WriteFile(m_dir / ("plan" + std::to_string(i) + ".dxf"),
                                        DrawingText(10, 10, {{0, 0, 10, 10}})));
    for (const fs::path &file : files)
        Open(file);
    // Five opens keep the four newest, newest first, and plan1 drops out.
    const std::vector<std::string> expected{files[4].string(), files[3].string(), files[2].string(), files[1].string()};
    EXPECT_EQ(m_settings.recentFiles, expected);
    QAction *first = Find<QAction>("MRU1");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->text().endsWith(QString::fromStdString(files[4].string())));

    // Choosing an entry opens it and moves it to the top.
    Find<QAction>("MRU3")->trigger();
    WaitIdle();
    EXPECT_EQ(m_form->CurrentDocument()->path, files[2]);
    EXPECT_EQ(m_settings.recentFiles.front(), files[2].string());
    EXPECT_EQ(m_settings.recentFiles.size(), 4u);
}

TEST_F(MainWindow, DroppedFolderOpensItsFirstPictureInSortedOrder)
{
    const fs::path folder = m_dir / "drop";
    test::WriteFile(folder / "b" / "later.dxf", DrawingText(10, 10, {{0, 0, 10, 10}}));
    test::WriteFile(folder / "a" / "notes.txt", "not a picture");
    const fs::path first = test::WriteFile(folder / "a" / "deep" / "z.dxf", DrawingText(10, 10, {{0, 0, 10, 10}}));
    WritePicture(folder / "c.png", 20, 20);
    // A link to a folder is not followed: its pictures would come first otherwise.
    test::WriteFile(m_dir / "elsewhere" / "0.dxf", DrawingText(10, 10, {{0, 0, 10, 10}}));
    // "0link" would sort before "a" and lead to elsewhere/0.dxf if links were followed.
    fs::create_directory_symlink(m_dir / "elsewhere", folder / "0link");

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.string()))});
    Drop(data);
    ASSERT_TRUE(WaitUntil([&] { return m_form->FileLoaded() && !m_form->Busy(); }));
    // "a" sorts first, its notes.txt is not a picture, and z.dxf deeper down is the first picture
    // found. b/later.dxf and c.png are never reached.
    EXPECT_EQ(m_form->CurrentDocument()->path, first);

    // A drop without any picture opens nothing and changes nothing.
    QMimeData nothing;
    nothing.setUrls({QUrl::fromLocalFile(QString::fromStdString((folder / "a" / "notes.txt").string()))});
    Drop(nothing);
    WaitIdle();
    EXPECT_EQ(m_form->CurrentDocument()->path, first);
}

TEST_F(MainWindow, FailedOpenLeavesSaveDisabledAndTheRecentListAlone)
{
    m_settings.recentFiles = {"/somewhere/earlier.dxf"};
    const fs::path broken = test::WriteFile(m_dir / "broken.png", "\x89PNG\r\n\x1a\nthis is no picture");
    // The explicit length of 17 keeps the string from stopping at an embedded null byte, should
    // there be one.
    const fs::path notDxf = test::WriteFile(m_dir / "binary.dxf", std::string("\x01\x02\x03 random bytes", 17));
    // A .png file that is not a picture, a .dxf file that is not a drawing, and a path that does
    // not exist must all leave the same state.
    for (const fs::path &file : {broken, notDxf, m_dir / "missing.dxf"}) {
        Open(file);
        EXPECT_FALSE(m_form->FileLoaded()) << file;
        EXPECT_FALSE(Find<QAction>("Save1")->isEnabled()) << file;
        EXPECT_EQ(m_settings.recentFiles, std::vector<std::string>{"/somewhere/earlier.dxf"}) << file;
    }

    // After a good open, a failed one keeps the picture and the file shown.
    const fs::path good = WritePicture(m_dir / "good.png", 64, 48);
    Open(good);
    // The QImage cache key changes whenever the picture is replaced, so an equal key shows that
    // the failed open did not touch the view.
    const qint64 shown = m_form->View()->Image().cacheKey();
    Open(broken);
    EXPECT_EQ(m_form->CurrentDocument()->path, good);
    EXPECT_EQ(m_form->View()->Image().cacheKey(), shown);
    EXPECT_TRUE(Find<QAction>("Save1")->isEnabled());
}

TEST_F(MainWindow, ActualSizeOfAPictureDoesNotStickToTheNextDrawing)
{
    m_settings.options.size = 3;
    m_settings.options.width = 800;
    m_settings.options.height = 600;
    Open(WritePicture(m_dir / "photo.jpg", 320, 240));
    EXPECT_EQ(m_form->View()->Image().size(), QSize(320, 240)) << "a picture opens at its own size";
    // The picture is shown with size mode 5 while the stored setting stays 3.
    EXPECT_EQ(m_form->EffectiveSizeMode(), 5);
    EXPECT_EQ(m_settings.options.size, 3) << "the setting is not changed";

    Open(test::WriteFile(m_dir / "plan.dxf", DrawingText(100, 50, {{0, 0, 100, 50}})));
    // Mode 3 applies again to the drawing and fits it by its width.
    EXPECT_EQ(m_form->View()->Image().size(), QSize(800, 400)) << "fitted, not stretched to 800 x 600";

    // The picture again, from the recent list: still its own size.
    Find<QAction>("MRU2")->trigger();
    WaitIdle();
    EXPECT_EQ(m_form->View()->Image().size(), QSize(320, 240));
}

TEST_F(MainWindow, SettingsAndGeometryAreWrittenAtExitAndComeBack)
{
    const fs::path ini = m_dir / "written.ini";
    WindowEnvironment environment;
    environment.iniPath = ini;
    environment.programFolder = m_dir;
    environment.interactive = false;
    m_form = std::make_unique<TDrawForm>(m_settings, environment);
    m_form->setWindowState(Qt::WindowNoState);
    m_form->setGeometry(40, 50, 700, 500);
    m_form->show();
    Open(WritePicture(m_dir / "photo.png", 30, 20));
    // A zoom filter is chosen so that a non-default value must survive the round trip.
    m_form->ChooseZoomFilter("Lanczos3");
    m_form->close();
    ASSERT_TRUE(fs::exists(ini));
    const Settings back = LoadSettings(ini);
    // Close writes the file, and reading it back gives settings equal to those the window held.
    EXPECT_EQ(back, m_settings) << "every key written and read back";
    EXPECT_EQ(back.main.zoomFilter, "Lanczos3");
    EXPECT_FALSE(back.main.windowGeometry.empty());

    Settings again = back;
    m_form = std::make_unique<TDrawForm>(again, environment);
    m_form->show();
    EXPECT_EQ(m_form->size(), QSize(700, 500)) << "the window comes back at its size";
    // The restored filter shows as the checked action in the menu.
    EXPECT_TRUE(Find<QAction>("Lanczos31")->isChecked());
    m_form.reset();
}

TEST_F(MainWindow, UnwritableSettingsFileGivesTheMessageAndStaysWhole)
{
    const fs::path ini = test::WriteFile(m_dir / "frozen.ini", "[Options]\nWidth=1234\n");
    // Only read permissions remain, so writing the settings at close fails.
    fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    WindowEnvironment environment;
    environment.iniPath = ini;
    environment.programFolder = m_dir;
    m_form = std::make_unique<TDrawForm>(m_settings, environment);
    m_form->show();
    QString message;
    test::WhenDialogOpens([&](QWidget *dialog) {
        // Only a message box is answered, so any other dialog that might open is left alone.
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            message = box->text();
            box->accept();
        }
    });
    m_form->close();
    EXPECT_EQ(message.toStdString(), std::string(kSettingsSaveError));
    std::ifstream in(ini);
    std::stringstream text;
    text << in.rdbuf();
    // The failed write leaves the file exactly as it was, not truncated or half written.
    EXPECT_EQ(text.str(), "[Options]\nWidth=1234\n");
}

// ---- Saving -------------------------------------------------------------------------------

TEST_F(MainWindow, SaveDialogProposesTheNameAndEntryOfTheLastSave)
{
    const fs::path plan = test::WriteFile(m_dir / "plan.dxf", DrawingText(100, 50, {{0, 0, 100, 50}}));
    Open(plan);
    QString proposed;
    QString filter;
    bool optionsEnabled = false;
    int filters = 0;
    test::WhenDialogOpens([&](QWidget *dialog) {
        auto *save = qobject_cast<SaveDialog *>(dialog);
        ASSERT_NE(save, nullptr);
        proposed = save->findChild<QLineEdit *>("fileNameEdit")->text();
        filter = save->selectedNameFilter();
        filters = int(save->nameFilters().size());
        optionsEnabled = save->OptionsButton()->isEnabled();
        save->reject();
    });
    m_form->SaveCommand();
    // With no earlier save, the proposal is the document's name with .jpg and the JPEG entry.
    EXPECT_EQ(proposed, "plan.jpg");
    EXPECT_EQ(filter, "JPEG Bitmap (JPG) (*.jpg)");
    EXPECT_EQ(filters, 22);
    // The options button is enabled because the JPEG writer has parameters.
    EXPECT_TRUE(optionsEnabled) << "JPEG has writer parameters";

    // Saving as the OS/2 bitmap entry is remembered for the next save.
    m_form->SaveTo(QString::fromStdString((m_dir / "out.bmp").string()), 6);
    WaitIdle();
    EXPECT_EQ(m_settings.main.saveInd, 6);
    EXPECT_EQ(m_settings.main.saveExt, ".bmp");
    test::WhenDialogOpens([&](QWidget *dialog) {
        auto *save = qobject_cast<SaveDialog *>(dialog);
        proposed = save->findChild<QLineEdit *>("fileNameEdit")->text();
        filter = save->selectedNameFilter();
        save->reject();
    });
    m_form->SaveCommand();
    EXPECT_EQ(proposed, "plan.bmp");
    // The next dialog proposes .bmp with entry 6 again, not entry 5, the other entry that writes
    // .bmp.
    EXPECT_EQ(filter, "OS/2 Bitmap (BMP) (*.bmp)");
}

TEST_F(MainWindow, SavedFilesAreReadBackInTheirFormats)
{
    Open(test::WriteFile(m_dir / "plan.dxf", DrawingText(100, 50, {{0, 0, 100, 50, 1}})));
    const QSize shown = m_form->View()->Image().size();
    for (const char *name : {"plan.png", "plan.tif", "plan.jpg"}) {
        const fs::path file = m_dir / name;
        // With entry 1 given, each extension picks its own entry, and the saved file must read
        // back at the size shown.
        m_form->SaveTo(QString::fromStdString(file.string()), SaveEntryForExtension(file.extension().string(), 1));
        WaitIdle();
        RasterPicture back;
        ASSERT_TRUE(OpenRasterPicture(file, 0, back).Ok()) << name;
        EXPECT_EQ(back.image.size(), shown) << name;
    }
    const fs::path emf = m_dir / "plan.emf";
    // Entry 16 writes the metafile and entry 22 SVG, counting from 1 as in the filter test.
    m_form->SaveTo(QString::fromStdString(emf.string()), 16);
    WaitIdle();
    EXPECT_GT(fs::file_size(emf), 100u) << "the drawing's vectors as an enhanced metafile";
    const fs::path svg = m_dir / "plan.svg";
    m_form->SaveTo(QString::fromStdString(svg.string()), 22);
    WaitIdle();
    ASSERT_TRUE(fs::exists(svg));
    std::ifstream in(svg);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<svg"), std::string::npos);
    // No <image> element means the SVG holds the drawing as vector elements, not as an embedded
    // bitmap.
    EXPECT_EQ(text.find("<image"), std::string::npos) << "a drawing's SVG keeps its vectors";
}

// ---- A large load stays responsive and stops at once --------------------------------------

// The benchmark drawing, made once per build tree by the shared generator (tens of MB).
std::optional<fs::path> BigDrawing(std::string &reason)
{
    // A path given in the environment variable is used as it is, and no generator is needed.
    if (const char *given = std::getenv("CORVANE_BIG_DXF"); given && fs::exists(given))
        return fs::path(given);
    const fs::path generator = fs::path(CORVANE_SHARED_DIR) / "tools" / "gen_big_dxf.py";
    if (!fs::exists(generator)) {
        reason = "the drawing generator " + generator.string() + " is not beside this checkout";
        return std::nullopt;
    }
    // The generator needs python3 with ezdxf. Without it the test is skipped with the reason, not
    // failed.
    if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) {
        reason = "python3-ezdxf is not installed";
        return std::nullopt;
    }
    // The generated drawing is cached in the build tree and reused, since making 120000 entities
    // is slow.
    const fs::path cache = fs::path(CORVANE_TEST_CACHE_DIR) / "big-120000.dxf";
    if (fs::exists(cache))
        return cache;
    fs::create_directories(cache.parent_path());
    // The generator writes to a ".part" name that is renamed only after it succeeds. An
    // interrupted run then leaves no file that a later run would take as a finished cache.
    const fs::path partial = cache.string() + ".part";
    const std::string command = "/usr/bin/python3 '" + generator.string() + "' -n 120000 -o '" + partial.string() +
                                "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0 || !fs::exists(partial)) {
        reason = "the drawing generator failed";
        return std::nullopt;
    }
    fs::rename(partial, cache);
    return cache;
}

TEST_F(MainWindow, LargeLoadKeepsTheEventLoopRunningAndCancelsQuickly)
{
    std::string reason;
    const std::optional<fs::path> big = BigDrawing(reason);
    if (!big)
        GTEST_SKIP() << reason;
    const fs::path small = WritePicture(m_dir / "before.png", 64, 48);
    Open(small);
    const qint64 before = m_form->View()->Image().cacheKey();

    // A timer that should fire every 5 ms records the longest time between two of its calls.
    QElapsedTimer clock;
    // The gap is measured between timer calls. A gap far above 5 ms means the event loop was
    // blocked that long.
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    tick.start();
    m_form->OpenFile(QString::fromStdString(big->string()));
    ASSERT_TRUE(WaitUntil([&] { return !m_form->Busy(); }, 120000));
    tick.stop();
    ASSERT_EQ(m_form->CurrentDocument()->path, *big);
    // The gap is recorded as a test property and printed, so that measurements can be compared
    // between runs.
    RecordProperty("largest_event_loop_gap_ms", int(longest));
    std::printf("[ measured ] load and render of %s: %.1f s, largest event-loop gap %lld ms\n",
                big->filename().c_str(), clock.elapsed() / 1000.0, static_cast<long long>(longest));
    // Loading and rendering may take up to 120 s, but no single stall of the window's thread may
    // reach 100 ms.
    EXPECT_LT(longest, 100) << "the window's thread stalled while the drawing loaded";

    // Cancel while the drawing is parsed, then while it is drawn: the picture before stays.
    Open(small);
    const qint64 shown = m_form->View()->Image().cacheKey();
    EXPECT_NE(shown, before);
    for (const char *phase : {"Data Parsing ...", "Drawing ..."}) {
        m_form->OpenFile(QString::fromStdString(big->string()));
        // The phase is known only from the status panel text, so the test waits for each text
        // before cancelling.
        ASSERT_TRUE(WaitUntil([&] { return PanelText(*m_form, "StatusPanel3") == phase; }, 60000));
        // Into the phase a little, where the long loops run.
        QElapsedTimer into;
        into.start();
        // This waits about 200 ms. The 300 ms limit only bounds the wait, and its result is not
        // checked.
        WaitUntil([&] { return into.elapsed() > 200; }, 300);
        m_form->CancelWork();
        ASSERT_TRUE(WaitUntil([&] { return !m_form->Busy(); }, 10000));
        // The first two letters tell the phases apart: "Da" is "Data Parsing ...", while "Drawing
        // ..." begins "Dr".
        RecordProperty(std::string("cancel_ms_") + (phase[0] == 'D' && phase[1] == 'a' ? "parsing" : "drawing"),
                       int(m_form->LastCancelMs()));
        std::printf("[ measured ] cancel during \"%s\": %.1f ms\n", phase, m_form->LastCancelMs());
        EXPECT_LT(m_form->LastCancelMs(), 500) << phase;
        EXPECT_EQ(m_form->CurrentDocument()->path, small) << phase;
        // After a cancel in either phase, the document and the image are still the small picture.
        EXPECT_EQ(m_form->View()->Image().cacheKey(), shown) << phase;
    }
    // Save stays enabled because the picture shown before is still loaded.
    EXPECT_TRUE(m_form->findChild<QAction *>("Save1")->isEnabled());
}

} // namespace
} // namespace corvane
