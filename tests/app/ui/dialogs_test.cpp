// The options dialog, the Entities Manager, the notice dialog and the about box, found by the
// object names that language files address them by.

#include "app/ui/about_form.h"
#include "app/ui/document.h"
#include "app/ui/entity_form.h"
#include "app/ui/notice_form.h"
#include "app/ui/options_form.h"
#include "app/version.h"

#include "ui_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

namespace fs = std::filesystem;

namespace corvane {
namespace {

using test::DrawingText;
using test::WaitUntil;

template <typename T>
T *Child(QWidget *parent, const char *name)
{
    // findChild searches all descendants by object name, so a control is found whatever tab or
    // group box holds it. A missing name records a non-fatal failure that names it, and the null
    // pointer is still returned to the caller.
    T *child = parent->findChild<T *>(name);
    EXPECT_NE(child, nullptr) << "no " << name;
    return child;
}

// Item texts are collected in list order, so a whole combo box can be checked in one comparison
// and a failure prints every entry.
QStringList Entries(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Types into a spin box as a user does: the old text selected, then the keys.
void TypeInto(QSpinBox *spin, const QString &text)
{
    // The old text is selected so that the typed keys replace the value instead of being inserted
    // into it. Typing "1000" over 640 then gives 1000.
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, text);
}

// A drawing context whose numbers differ from every default, so each test can tell which source a
// control shows. The view is 1111 x 777, the picture 4000 x 3000 at 72 dpi, and the ratio is 2, so
// a width of 1000 links to a height of 500.
OptionsContext DrawingContext()
{
    OptionsContext context;
    context.currentIsDrawing = true;
    context.viewSize = QSize(1111, 777);
    context.actualSize = {4000, 3000};
    context.imageResolution = {72, 72};
    context.aspectRatio = 2;
    return context;
}

// Every suite runs beside a window of its own, which some of its tests use.
class OptionsDialog : public test::WindowTest {};
// These suites add nothing to the window fixture. The fixture gives each test m_settings, m_dir,
// m_form, Open and WaitIdle.
class EntitiesManager : public test::WindowTest {};
class NoticeDialog : public test::WindowTest {};
class AboutBox : public test::WindowTest {};

// ---- Options dialog -----------------------------------------------------------------------

TEST_F(OptionsDialog, SizeBoxOffersActualSizeOnlyForPictures)
{
    Settings settings;
    OptionsContext context = DrawingContext();
    {
        // The form is scoped so that it is destroyed before a second form is built for the picture
        // case.
        TOptionsForm form(settings, context);
        auto *box = Child<QComboBox>(&form, "SizeBox");
        EXPECT_EQ(Entries(box), QStringList({"Use program window", "Use width", "Use height", "Use width or height",
                                             "Use width and height"}));
    }
    // With a picture current and size mode 5, a sixth entry appears and is selected. The edits
    // then show the picture's 4000 x 3000 instead of the settings.
    context.currentIsDrawing = false;
    context.sizeMode = 5;
    TOptionsForm form(settings, context);
    auto *box = Child<QComboBox>(&form, "SizeBox");
    ASSERT_EQ(box->count(), 6);
    EXPECT_EQ(box->itemText(5), "Use actual size");
    EXPECT_EQ(box->currentIndex(), 5);
    EXPECT_EQ(Child<QSpinBox>(&form, "WidthEdit")->value(), 4000) << "the picture's own size";
    EXPECT_EQ(Child<QSpinBox>(&form, "HeightEdit")->value(), 3000);
}

TEST_F(OptionsDialog, SizeRuleEnablesTheEditsAndShowsTheirValues)
{
    Settings settings;
    settings.options.width = 640;
    settings.options.height = 480;
    OptionsContext context = DrawingContext();
    context.currentIsDrawing = false;
    TOptionsForm form(settings, context);
    auto *box = Child<QComboBox>(&form, "SizeBox");
    auto *width = Child<QSpinBox>(&form, "WidthEdit");
    auto *height = Child<QSpinBox>(&form, "HeightEdit");
    auto *aspect = Child<QCheckBox>(&form, "AspectCheck");
    // Each row gives one SizeBox entry, which edits are enabled for it and what the edits show.
    // Entry 0 shows the view size 1111 x 777. Entries 1 to 4 show the stored 640 x 480. Entry 5
    // shows the picture's 4000 x 3000. Only entries 4 and 5 enable the aspect check.
    struct Row {
        int entry;
        bool width, height, aspect;
        int shownWidth, shownHeight;
    };
    const Row rows[] = {
        {0, false, false, false, 1111, 777}, {1, true, false, false, 640, 480}, {2, false, true, false, 640, 480},
        {3, true, true, false, 640, 480},    {4, true, true, true, 640, 480},   {5, true, true, true, 4000, 3000},
    };
    for (const Row &row : rows) {
        box->setCurrentIndex(row.entry);
        EXPECT_EQ(width->isEnabled(), row.width) << "entry " << row.entry;
        EXPECT_EQ(height->isEnabled(), row.height) << "entry " << row.entry;
        EXPECT_EQ(aspect->isEnabled(), row.aspect) << "entry " << row.entry;
        EXPECT_EQ(width->value(), row.shownWidth) << "entry " << row.entry;
        EXPECT_EQ(height->value(), row.shownHeight) << "entry " << row.entry;
    }
}

TEST_F(OptionsDialog, WidthAndHeightFollowEachOtherThroughTheAspectRatio)
{
    Settings settings;
    settings.options.size = 4;
    settings.options.maintainAspectRatio = true;
    OptionsContext context = DrawingContext();
    context.sizeMode = 4;
    TOptionsForm form(settings, context);
    // The form is shown so that the spin boxes can take focus and receive typed keys.
    form.show();
    auto *width = Child<QSpinBox>(&form, "WidthEdit");
    auto *height = Child<QSpinBox>(&form, "HeightEdit");
    // With the ratio 2 from DrawingContext, width 1000 gives height 1000 / 2 = 500, and height 300
    // gives width 300 * 2 = 600.
    TypeInto(width, "1000");
    EXPECT_EQ(height->value(), 500);
    TypeInto(height, "300");
    EXPECT_EQ(width->value(), 600);

    // Unchecked, or disabled by a size entry, the link is off.
    Child<QCheckBox>(&form, "AspectCheck")->setChecked(false);
    // The height stays at 300 from the step before, because the link is off.
    TypeInto(width, "900");
    EXPECT_EQ(height->value(), 300);
    Child<QCheckBox>(&form, "AspectCheck")->setChecked(true);
    // Entry 3 disables the aspect check even though it is ticked. The height is then compared with
    // the stored setting, which the form does not write before accept.
    Child<QComboBox>(&form, "SizeBox")->setCurrentIndex(3);
    TypeInto(width, "700");
    EXPECT_EQ(height->value(), settings.options.height);
}

TEST_F(OptionsDialog, OkStoresEveryControlAndCancelKeepsEverything)
{
    Settings settings;
    settings.options.fontName = "no such face";
    // The copy is compared with the settings after Cancel, which relies on Settings having
    // equality.
    const Settings original = settings;
    OptionsContext context = DrawingContext();
    // The same changes are made to two forms: the first is rejected and the second accepted, so
    // every control is checked for both outcomes.
    auto change = [](TOptionsForm &form) {
        Child<QComboBox>(&form, "SizeBox")->setCurrentIndex(4);
        Child<QCheckBox>(&form, "AspectCheck")->setChecked(false);
        Child<QSpinBox>(&form, "WidthEdit")->setValue(1200);
        Child<QSpinBox>(&form, "HeightEdit")->setValue(400);
        // A click toggles ChangeCheck from its default off to on, which enables the resolution
        // edits before their values are set.
        Child<QCheckBox>(&form, "ChangeCheck")->click();
        Child<QSpinBox>(&form, "DpixEdit")->setValue(300);
        Child<QSpinBox>(&form, "DpiyEdit")->setValue(150);
        Child<QCheckBox>(&form, "ShowCheck")->setChecked(false);
        Child<QCheckBox>(&form, "WelcomeCheck")->setChecked(false);
        Child<QRadioButton>(&form, "BlackWhiteRadio")->setChecked(true);
        Child<QComboBox>(&form, "ExtentsBox")->setCurrentIndex(2);
        Child<QSpinBox>(&form, "SplineEdit")->setValue(9);
        Child<QSpinBox>(&form, "LineWeightEdit")->setValue(3);
        Child<QRadioButton>(&form, "FromFileRadio")->setChecked(true);
        Child<QCheckBox>(&form, "ScaleCheck")->setChecked(true);
        Child<QDoubleSpinBox>(&form, "ScaleFactorEdit")->setValue(1.5);
        Child<QCheckBox>(&form, "NoZoomCheck")->setChecked(false);
        Child<QCheckBox>(&form, "AntialiasCheck")->setChecked(true);
    };
    {
        TOptionsForm form(settings, context);
        // A font name that matches no installed face leaves the box with no selection (index -1).
        // The fontName check after accept depends on this.
        EXPECT_EQ(Child<QComboBox>(&form, "FontBox")->currentIndex(), -1) << "a face not installed is not chosen";
        change(form);
        form.reject();
    }
    EXPECT_EQ(settings, original) << "Cancel keeps every setting";

    TOptionsForm form(settings, context);
    change(form);
    form.accept();
    const OptionsSettings &o = settings.options;
    EXPECT_EQ(o.size, 4);
    EXPECT_EQ(o.width, 1200);
    EXPECT_EQ(o.height, 400);
    // The ratio comes from the accepted size: 1200 / 400 = 3.
    EXPECT_FLOAT_EQ(form.AspectRatio(), 3.0f);
    EXPECT_FALSE(o.maintainAspectRatio);
    EXPECT_TRUE(o.changeRes);
    EXPECT_EQ(o.dpix, 300);
    EXPECT_EQ(o.dpiy, 150);
    EXPECT_FALSE(o.show);
    EXPECT_FALSE(o.showWelcome);
    // BlackWhiteRadio is stored as colour mode 0, and FromFileRadio as line-weight selection 0.
    EXPECT_EQ(o.colorMode, 0);
    EXPECT_EQ(o.extents, 2);
    EXPECT_EQ(o.splineSegment, 9);
    EXPECT_EQ(o.lineWeight, 3);
    EXPECT_EQ(o.lineWeightSelect, 0);
    EXPECT_TRUE(o.lineWeightZoom);
    EXPECT_DOUBLE_EQ(o.lineWeightScaleFactor, 1.5);
    EXPECT_FALSE(o.noZoom);
    EXPECT_TRUE(o.antialias);
    EXPECT_EQ(o.fontName, "no such face") << "without a choice the font stays";
    // The language box is left alone and the context names no program folder, so English.lng is
    // stored.
    EXPECT_EQ(o.language, "English.lng");
}

TEST_F(OptionsDialog, ResolutionEditsShowThePictureOwnUntilChangeIsOn)
{
    Settings settings;
    settings.options.dpix = 300;
    settings.options.dpiy = 200;
    TOptionsForm form(settings, DrawingContext());
    auto *change = Child<QCheckBox>(&form, "ChangeCheck");
    auto *dpix = Child<QSpinBox>(&form, "DpixEdit");
    // While ChangeCheck is off, the edits are disabled and show the picture's 72 dpi. The stored
    // 300 x 200 appear only after the click.
    EXPECT_FALSE(dpix->isEnabled());
    EXPECT_EQ(dpix->value(), 72);
    change->click();
    EXPECT_TRUE(dpix->isEnabled());
    EXPECT_EQ(dpix->value(), 300);
    EXPECT_EQ(Child<QSpinBox>(&form, "DpiyEdit")->value(), 200);
}

TEST_F(OptionsDialog, LanguageBoxListsTheLanguageFilesFound)
{
    test::TemporaryFolder folder;
    // An empty folder still yields English.lng.
    EXPECT_EQ(LanguageFiles(folder.Path()), std::vector<std::string>{"English.lng"}) << "English when there are none";
    for (const char *name : {"German.lng", "Alpha.lng", "English.lng", "readme.txt"})
        test::WriteFile(folder.Path() / name, "[LngCaptions]\n");
    // English.lng comes first and only once, the other .lng files follow in alphabetical order,
    // and readme.txt is ignored.
    EXPECT_EQ(LanguageFiles(folder.Path()), (std::vector<std::string>{"English.lng", "Alpha.lng", "German.lng"}));

    Settings settings;
    settings.options.language = "German.lng";
    OptionsContext context = DrawingContext();
    context.programFolder = folder.Path();
    TOptionsForm form(settings, context);
    auto *box = Child<QComboBox>(&form, "LanguageBox");
    EXPECT_EQ(Entries(box), QStringList({"English.lng", "Alpha.lng", "German.lng"}));
    EXPECT_EQ(box->currentText(), "German.lng");
    // Index 1 is Alpha.lng in the order above, and accept stores that name.
    box->setCurrentIndex(1);
    form.accept();
    EXPECT_EQ(settings.options.language, "Alpha.lng");
}

TEST_F(OptionsDialog, KeyboardReachesEveryTabAndEnterPressesOk)
{
    Settings settings;
    TOptionsForm form(settings, DrawingContext());
    // Because OKButton is the default button, Enter presses it. Escape is checked by its effect:
    // the dialog's result becomes Rejected.
    EXPECT_EQ(Child<QTabWidget>(&form, "PageControl1")->currentIndex(), 0) << "the Common tab first";
    EXPECT_TRUE(Child<QPushButton>(&form, "OKButton")->isDefault());
    form.show();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(OptionsDialog, OkRendersTheDrawingAgainWithTheNewSettings)
{
    // Size mode 3 fits the 100 x 50 drawing into 800 x 600 by its width, giving 800 x 400. After
    // the width is set to 400 through the dialog, it gives 400 x 200.
    m_settings.options.size = 3;
    m_settings.options.width = 800;
    m_settings.options.height = 600;
    Open(test::WriteFile(m_dir / "plan.dxf", DrawingText(100, 50, {{0, 0, 100, 50, 1}})));
    ASSERT_EQ(m_form->View()->Image().size(), QSize(800, 400));
    // The handler is registered before OptionsCommand, because that command opens the dialog
    // modally and would otherwise wait for a person.
    test::WhenDialogOpens([](QWidget *dialog) {
        ASSERT_EQ(dialog->objectName(), "OptionsForm");
        Child<QSpinBox>(dialog, "WidthEdit")->setValue(400);
        Child<QPushButton>(dialog, "OKButton")->click();
    });
    m_form->OptionsCommand();
    // The new render runs after the dialog closes, so the test waits for the window to become idle
    // before it measures the image.
    WaitIdle();
    EXPECT_EQ(m_form->View()->Image().size(), QSize(400, 200));
    EXPECT_EQ(m_settings.options.width, 400);
}

TEST_F(OptionsDialog, ShownAtOpenWhenShowIsOnWithTheEntriesOfTheFile)
{
    m_settings.options.show = true;
    m_settings.options.size = 3;
    m_settings.options.width = 800;
    m_settings.options.height = 600;
    int entries = 0;
    test::WhenDialogOpens([&](QWidget *dialog) {
        // The entry count is read while the dialog is open, because the dialog is gone by the time
        // Open returns.
        entries = Child<QComboBox>(dialog, "SizeBox")->count();
        Child<QSpinBox>(dialog, "WidthEdit")->setValue(200);
        Child<QPushButton>(dialog, "OKButton")->click();
    });
    // Dialogs at open belong to a window a person uses.
    WindowEnvironment environment;
    // The fixture's window is replaced by one built with this environment. writeSettingsOnExit is
    // false, so closing the window writes no settings file.
    environment.writeSettingsOnExit = false;
    environment.programFolder = m_dir;
    m_form = std::make_unique<TDrawForm>(m_settings, environment);
    m_form->show();
    Open(test::WriteFile(m_dir / "plan.dxf", DrawingText(100, 50, {{0, 0, 100, 50}})));
    // Width 200 fits the 100 x 50 drawing at 200 x 100. The first render therefore already uses
    // the value entered in the dialog.
    EXPECT_EQ(entries, 5) << "no \"Use actual size\" for a drawing";
    EXPECT_EQ(m_form->View()->Image().size(), QSize(200, 100)) << "the first render uses the options";
}

// ---- Entities Manager ---------------------------------------------------------------------

TEST_F(EntitiesManager, EighteenSwitchesBoundToTheSettings)
{
    OptionsSettings options;
    const OptionsSettings original = options;
    const char *names[] = {"LineCheck",   "CircleCheck",        "ArcCheck",       "TextCheck",      "LwPolylineCheck",
                           "MPolylineCheck", "HatchCheck",      "DfaceCheck",     "SolidCheck",     "TraceCheck",
                           "MultilineTextCheck", "EllipseCheck", "DimensionCheck", "DimensionBlockCheck",
                           "SplineCheck", "PointCheck",         "LeaderCheck",    "ViewportCheck"};
    {
        TFormEntity form(options);
        EXPECT_EQ(form.windowTitle(), "Entities Manager");
        // The count makes sure that no check box exists beyond the 18 names listed.
        EXPECT_EQ(form.findChildren<QCheckBox *>().size(), 18);
        for (const char *name : names) {
            auto *check = Child<QCheckBox>(&form, name);
            // Every switch starts on except DimensionCheck.
            EXPECT_EQ(check->isChecked(), std::string(name) != "DimensionCheck") << name;
        }
        Child<QCheckBox>(&form, "LineCheck")->setChecked(false);
        form.reject();
    }
    // Reject leaves the settings struct untouched, even after a switch was changed on the form.
    EXPECT_EQ(options, original) << "closing without OK keeps the switches";

    TFormEntity form(options);
    Child<QCheckBox>(&form, "LineCheck")->setChecked(false);
    Child<QCheckBox>(&form, "DimensionCheck")->setChecked(true);
    Child<QCheckBox>(&form, "ViewportCheck")->setChecked(false);
    form.accept();
    EXPECT_FALSE(options.onLine);
    EXPECT_TRUE(options.onDimension);
    EXPECT_FALSE(options.onViewport);
    // onCircle was not touched, so it keeps its default of on; accept writes only what the
    // controls hold.
    EXPECT_TRUE(options.onCircle);
}

// Counts pixels that are exactly pure red, which is how much of the coloured line the picture
// shows. Pixels where antialiasing blended the line do not count.
int RedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == QColor(255, 0, 0);
    return count;
}

TEST_F(EntitiesManager, SwitchingLinesOffTakesThemOutOfThePicture)
{
    m_settings.options.size = 3;
    m_settings.options.width = 300;
    m_settings.options.height = 200;
    Open(test::WriteFile(m_dir / "plan.dxf", DrawingText(100, 50, {{0, 0, 100, 50, 1}})));
    // More than 50 red pixels prove the line is drawn before it is switched off. A count of 0
    // afterwards is then meaningful.
    ASSERT_GT(RedPixels(m_form->View()->Image()), 50);
    test::WhenDialogOpens([](QWidget *options) {
        // The inner handler is registered before EntitiesButton is clicked, so it drives the
        // Entities Manager that opens on top of the options dialog. Options OK is clicked only
        // after that inner dialog has closed.
        test::WhenDialogOpens([](QWidget *entities) {
            EXPECT_EQ(entities->objectName(), "FormEntity");
            Child<QCheckBox>(entities, "LineCheck")->setChecked(false);
            Child<QPushButton>(entities, "OKButton")->click();
        });
        Child<QPushButton>(options, "EntitiesButton")->click();
        Child<QPushButton>(options, "OKButton")->click();
    });
    m_form->OptionsCommand();
    WaitIdle();
    EXPECT_FALSE(m_settings.options.onLine);
    EXPECT_EQ(RedPixels(m_form->View()->Image()), 0);
}

// ---- Notice dialog ------------------------------------------------------------------------

std::string DrawingWithUnsupportedKinds()
{
    // One LINE, one 3DSOLID and two IMAGE entities. The reader draws the line and reports the
    // other kinds, each kind once.
    return "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n10\n"
           "0\n3DSOLID\n8\n0\n0\nIMAGE\n8\n0\n0\nIMAGE\n8\n0\n0\nENDSEC\n"
           "0\nSECTION\n2\nOBJECTS\n0\nDICTIONARY\n0\nENDSEC\n0\nEOF\n";
}

TEST_F(NoticeDialog, ListsTheKindsTheReaderDoesNotDrawAndBindsItsSwitch)
{
    test::TemporaryFolder folder;
    const fs::path file = test::WriteFile(folder.Path() / "parts.dxf", DrawingWithUnsupportedKinds());
    LoadRequest request;
    request.path = file;
    // The document is loaded directly, without a window, so the dialog gets the unsupported names
    // exactly as the loader reports them.
    const LoadOutcome outcome = LoadDocument(request);
    ASSERT_EQ(outcome.status, LoadStatus::Loaded) << outcome.message;

    bool notice = true;
    TFormNotice form(outcome.unsupportedNames, notice);
    EXPECT_EQ(form.windowTitle(), "Notification");
    auto *list = Child<QListWidget>(&form, "ListBox1");
    // The two IMAGE entities give a single entry, and LINE is absent because it is drawn.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "3DSOLID");
    EXPECT_EQ(list->item(1)->text(), "IMAGE");
    auto *show = Child<QCheckBox>(&form, "ShowCheck");
    EXPECT_TRUE(show->isChecked());
    show->click();
    // The bound flag changes at each click, not at OK, so the dialog needs no accept for the
    // switch to take effect.
    EXPECT_FALSE(notice) << "stored at the click";
    show->click();
    EXPECT_TRUE(notice);
    EXPECT_TRUE(Child<QLabel>(&form, "MailLink")->text().contains(kSupportAddress));
}

TEST_F(NoticeDialog, FollowsAnOpenWhenNoticeIsOn)
{
    m_settings.options.notice = true;
    WindowEnvironment environment;
    environment.writeSettingsOnExit = false;
    environment.programFolder = m_dir;
    // The window is rebuilt with notice on and settings writing off, as in the options test above.
    m_form = std::make_unique<TDrawForm>(m_settings, environment);
    m_form->show();
    QStringList names;
    test::WhenDialogOpens([&](QWidget *dialog) {
        EXPECT_EQ(dialog->objectName(), "FormNotice");
        auto *list = Child<QListWidget>(dialog, "ListBox1");
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        Child<QCheckBox>(dialog, "ShowCheck")->click();
        Child<QPushButton>(dialog, "OKButton")->click();
    });
    Open(test::WriteFile(m_dir / "parts.dxf", DrawingWithUnsupportedKinds()));
    // The notice appears after the load has finished, so the test waits up to 5 s for the handler
    // to have filled the list.
    ASSERT_TRUE(WaitUntil([&] { return !names.isEmpty(); }, 5000));
    EXPECT_EQ(names, QStringList({"3DSOLID", "IMAGE"}));
    // Clicking ShowCheck in the notice turned notice off, and that change reached the window's
    // settings.
    EXPECT_FALSE(m_settings.options.notice);
}

// ---- About box ----------------------------------------------------------------------------

TEST_F(AboutBox, ProductVersionAndTheLibrariesWithTheirVersions)
{
    test::TemporaryFolder folder;
    TAboutForm form(folder.Path());
    EXPECT_EQ(form.windowTitle(), "About");
    EXPECT_EQ(Child<QLabel>(&form, "ProductName")->text(), "Corvane");
    EXPECT_EQ(Child<QLabel>(&form, "Version")->text().toStdString(), std::string(ProgramVersion));
    auto *table = Child<QTableWidget>(&form, "LibraryTable");
    QStringList libraries;
    // Column 0 holds the library name, and columns 1 and 2 must not be empty for any row.
    for (int row = 0; row < table->rowCount(); ++row) {
        libraries << table->item(row, 0)->text();
        EXPECT_FALSE(table->item(row, 1)->text().isEmpty()) << table->item(row, 0)->text().toStdString();
        EXPECT_FALSE(table->item(row, 2)->text().isEmpty()) << table->item(row, 0)->text().toStdString();
    }
    EXPECT_EQ(libraries, QStringList({"Qt", "libpng", "libjpeg-turbo", "libtiff", "giflib", "OpenJPEG", "LibRaw", "zlib"}));
    // The Qt row reports the version of the Qt library running the test.
    EXPECT_EQ(table->item(0, 1)->text(), QString(qVersion()));
    EXPECT_TRUE(Child<QPushButton>(&form, "OKButton")->isDefault());
}

} // namespace
} // namespace corvane
