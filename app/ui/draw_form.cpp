/*
 * The main window: builds its commands, menus, tool bar and status bar, and runs opening,
 * rendering, zooming and saving as jobs posted to m_worker. Files live in a WorkerState that only
 * those jobs touch; the window keeps a DocumentInfo copy, the render plan and the view's image.
 * Each open, render, zoom or search gets a Work record with a growing id and a cancel flag, and
 * replies arriving through Reply are dropped once their id is no longer current. An open reads the
 * file into the pending slot, then renders it; only a rendered image makes it current and raises
 * the generation that later renders and saves check.
 */
#include "app/ui/draw_form.h"

#include "app/render_settings.h"
#include "app/ui/about_form.h"
#include "app/ui/artwork.h"
#include "app/ui/desktop_colours.h"
#include "app/ui/documentation.h"
#include "app/ui/file_filters.h"
#include "app/ui/notice_form.h"
#include "app/ui/options_form.h"
#include "app/ui/save_dialog.h"
#include "app/version.h"
#include "common/text.h"
#include "dxf/drawing_database.h"
#include "output/save_image.h"
#include "output/save_metafile.h"
#include "output/save_vector.h"
#include "render/bitmap_limits.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace fs = std::filesystem;

namespace corvane {

namespace {

// The status bar's panels, in pixels of the desktop's scale, as wide as they always were.
constexpr int kSizePanelWidth = 180;
constexpr int kZoomPanelWidth = 150;
constexpr int kTextPanelWidth = 200;

// How long the view waits for the wheel or the scroll bars to rest before it renders a drawing
// again at the new scale or region.
constexpr int kViewRenderDelayMs = 120;

// A drawing rendered again is at least this many pixels a side: zooming out further only
// reduces the view.
constexpr int kSmallestRender = 16;

// The largest whole picture a drawing is zoomed to: a hundred million pixels a side, well inside
// the device coordinates the drawers keep exact.
constexpr double kLargestPicture = 1e8;

QString FromPath(const fs::path &path) { return QString::fromStdString(path.string()); }
fs::path ToPath(const QString &path) { return fs::path(path.toStdString()); }

QString ProgramTitle() { return "Corvane " + QString::fromUtf8(ProgramVersion.data(), int(ProgramVersion.size())); }

// The extension keeps its leading dot and is lowered, so ".DXF" compares equal to ".dxf" and is
// remembered as the last save's extension in that form.
std::string LowerExtension(const fs::path &path) { return AsciiLower(path.extension().string()); }

// Up to six decimals, as many as one pixel of the picture resolves.
QString DrawingCoordinate(double value, double pixelsPerUnit)
{
    // Decimals follow the picture's resolution: at 250 pixels a unit, log10 is 2.4, rounded up to
    // 3 decimals; at 0.5 pixels a unit the ceiling is 0, so none. The clamp keeps the count within
    // 0 to 6, and the floor of 1e-9 keeps log10 finite for a zero or negative scale.
    const int decimals = std::clamp(int(std::ceil(std::log10(std::max(pixelsPerUnit, 1e-9)))), 0, 6);
    return QString::number(value, 'f', decimals);
}

} // namespace

// Reached only inside jobs posted to the worker; every job copies the shared_ptr, so the state
// stays alive for a job that runs after the window has let go of it.
struct TDrawForm::WorkerState {
    std::unique_ptr<Document> current; // what the view shows
    std::unique_ptr<Document> pending; // an open that has not been shown yet
    // The id of the open that filled pending; RenderOpened renders pending only when it still
    // carries its own id, and the slot is reset to 0 once the render has taken or dropped the
    // file.
    int pendingWork = 0;
    // Jobs capture the window's m_documentGeneration and act on current only while the two still
    // match.
    int generation = 0; // counts the documents that became current
};

// An open's outcome carried from the load job to the render job and the replies; the worker writes
// it before posting Loaded, and afterwards only the window reads or changes it.
struct TDrawForm::LoadNote {
    QString path;
    LoadStatus status = LoadStatus::Failed;
    std::string message;
    std::vector<std::string> unsupportedNames;
    std::vector<std::string> warnings;
    DocumentInfo info;
    // Set to 5 for any file not named ".dxf"; the options dialog can set or clear it before the
    // first render, and ShowRendered copies it into m_sizeOverride.
    std::optional<int> sizeOverride;
};

TDrawForm::TDrawForm(Settings &settings, WindowEnvironment environment, QWidget *parent)
    : QMainWindow(parent),
      m_settings(settings),
      m_environment(std::move(environment)),
      m_parameters(m_environment.writeParameters),
      m_state(std::make_shared<WorkerState>()),
      m_worker(std::make_unique<SerialWorker>())
{
    setObjectName("DrawForm");
    setWindowTitle(ProgramTitle());
    setWindowIcon(CommandIcon(CommandPicture::Program));
    setAcceptDrops(true);

    m_view = new PictureView(this);
    setCentralWidget(m_view);
    // The view reports scrolling, zoom clicks, dragged rectangles, wheel steps and pointer moves;
    // the window decides for each whether a drawing must be rendered again.
    connect(m_view, &PictureView::ViewChanged, this, &TDrawForm::ViewChanged);
    connect(m_view, &PictureView::ZoomClicked, this, &TDrawForm::ViewClicked);
    connect(m_view, &PictureView::ZoomRectangle, this, &TDrawForm::ViewRectangle);
    connect(m_view, &PictureView::WheelZoom, this, &TDrawForm::ViewWheel);
    connect(m_view, &PictureView::PointerMoved, this, &TDrawForm::PointerMoved);

    // Order matters: BuildMenus puts the filter group made by BuildActions into m_filterMenu, and
    // BuildToolBar hangs that menu on its filter button.
    BuildActions();
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();

    // Each wheel step or scroll restarts this single-shot timer, so RequestViewRender runs once,
    // kViewRenderDelayMs after the last change.
    m_viewRenderTimer.setSingleShot(true);
    m_viewRenderTimer.setInterval(kViewRenderDelayMs);
    connect(&m_viewRenderTimer, &QTimer::timeout, this, &TDrawForm::RequestViewRender);

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setObjectName("CancelShortcut");
    connect(escape, &QShortcut::activated, this, [this] {
        // Escape first leaves full screen while nothing runs; with work running it stops the work
        // instead and the window stays full screen.
        if (isFullScreen() && !Busy())
            m_actions.at("FullScreen1")->setChecked(false);
        else
            CancelWork();
    });

    ApplyBackground();
    m_view->ClearPicture();
    // The zoom filter of the settings; a caption that names none (a translated one) leaves None.
    const QString filter = QString::fromStdString(m_settings.main.zoomFilter);
    // The name is looked up before ChooseZoomFilter, which overwrites the setting with the caption
    // it picked.
    const auto chosen = ZoomFilterByName(m_settings.main.zoomFilter);
    ChooseZoomFilter(chosen ? filter : QString("None"));
    // The setting gets back the text it had, so a name not in the filter list is written out as it
    // was read, though the view uses None.
    m_settings.main.zoomFilter = filter.toStdString();
    SetViewMode(PictureView::Mode::Scroll);
    UpdateRecentFilesMenu();
    UpdateCommandStates();

    // The window comes back where it was; the first time it fills the screen.
    const QByteArray geometry = QByteArray::fromBase64(QByteArray::fromStdString(m_settings.main.windowGeometry));
    // restoreGeometry returns false for data it cannot use, which falls back to the first-run
    // layout below.
    if (geometry.isEmpty() || !restoreGeometry(geometry)) {
        // Filling the work area by hand as well keeps the size where no window manager
        // maximises windows.
        if (const QScreen *screen = this->screen())
            setGeometry(screen->availableGeometry());
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

TDrawForm::~TDrawForm()
{
    // Work still running is told to stop, so the worker's thread ends soon.
    for (const auto &weak : m_liveCancels) {
        // The weak pointers of finished jobs have expired; only jobs still holding their flag are
        // told to stop.
        if (const auto cancel = weak.lock())
            cancel->store(true);
    }
    // The open drawing is freed by the worker, as everything it owns, before its thread ends.
    m_worker->Post([state = m_state] {
        state->current.reset();
        state->pending.reset();
    });
    // The clean-up job captures the state, not this, so it can free the documents after the
    // window's members are gone; destroying the worker then ends its thread.
    m_worker.reset();
}

void TDrawForm::SetHiddenMode(bool hidden)
{
    // A tool window has no task bar entry.
    setWindowFlag(Qt::Tool, hidden);
}

// ---- Commands and their widgets ------------------------------------------------------------

QAction *TDrawForm::MakeAction(const char *objectName, const QString &text, std::optional<CommandPicture> picture,
                               const QString &themeName)
{
    auto *action = new QAction(text, this);
    action->setObjectName(objectName);
    if (picture)
        action->setIcon(CommandIcon(*picture, themeName));
    else if (!themeName.isEmpty())
        action->setIcon(QIcon::fromTheme(themeName)); // menus only: none is fine where the theme has none
    // Every action is registered by object name; the rest of the window finds actions with
    // m_actions.at(), which throws for a name never made here.
    m_actions[objectName] = action;
    return action;
}

void TDrawForm::BuildActions()
{
    auto later = [](QAction *action, const QString &why) {
        action->setEnabled(false);
        action->setProperty("later", true);
        action->setToolTip(why);
        action->setStatusTip(why);
    };

    QAction *open = MakeAction("Open1", "&Open ...", CommandPicture::Open, "document-open");
    open->setIconText("Open");
    open->setShortcut(QKeySequence::Open);
    connect(open, &QAction::triggered, this, &TDrawForm::OpenCommand);

    QAction *save = MakeAction("Save1", "&Save ...", CommandPicture::Save, "document-save-as");
    save->setIconText("Save");
    save->setShortcuts({QKeySequence::Save, QKeySequence::SaveAs});
    connect(save, &QAction::triggered, this, &TDrawForm::SaveCommand);

    QAction *print = MakeAction("Print1", "&Print ...", CommandPicture::Print, "document-print");
    print->setIconText("Print");
    print->setShortcut(QKeySequence::Print);
    later(print, "Printing is not available yet");

    later(MakeAction("Acquire1", "&Acquire", CommandPicture::Acquire, "scanner"), "Scanning is not available yet");
    QAction *batch = MakeAction("Batchprocess1", "&Batch process ...", CommandPicture::Batch);
    batch->setIconText("Batch Process");
    later(batch, "Batch conversion is not available yet");
    later(MakeAction("Wizard1", "&Wizard ...", std::nullopt), "The conversion wizard is not available yet");
    later(MakeAction("ImageAssociations1", "Image &Associations", std::nullopt), "File associations are not available yet");

    QAction *exit = MakeAction("Exit1", "E&xit", std::nullopt, "application-exit");
    exit->setShortcut(QKeySequence::Quit);
    exit->setMenuRole(QAction::QuitRole);
    connect(exit, &QAction::triggered, this, &QWidget::close);
    // Kept so that BuildMenus can add Exit after the recent-file entries, at the end of the File
    // menu.
    m_exitAction = exit;

    QAction *undo = MakeAction("Undo1", "&Undo", CommandPicture::Undo, "edit-undo");
    undo->setIconText("&Undo");
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    later(undo, "Image editing is not available yet");
    QAction *copy = MakeAction("Copy1", "&Copy", CommandPicture::Copy, "edit-copy");
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    copy->setStatusTip("Copy the whole picture to the clipboard");
    connect(copy, &QAction::triggered, this, &TDrawForm::CopyCommand);
    QAction *crop = MakeAction("Crop1", "C&rop", CommandPicture::Crop, "transform-crop");
    crop->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    later(crop, "Image editing is not available yet");

    m_modeGroup = new QActionGroup(this);
    m_modeGroup->setExclusive(true);
    struct Mode {
        const char *name;
        const char *text;
        const char *iconText;
        CommandPicture picture;
        PictureView::Mode mode;
    };
    // Listed in the order of PictureView::Mode: SetViewMode finds each action by the mode's
    // integer value in a list of the same names.
    const Mode modes[] = {
        {"Scrollmode1", "&Scroll mode", "Scroll Mode", CommandPicture::ScrollMode, PictureView::Mode::Scroll},
        {"Zoommode1", "&Zoom mode", "Zoom Mode", CommandPicture::ZoomMode, PictureView::Mode::Zoom},
        {"Selectmode1", "S&elect mode", "Select Mode", CommandPicture::SelectMode, PictureView::Mode::Select},
    };
    for (const Mode &mode : modes) {
        QAction *action = MakeAction(mode.name, mode.text, mode.picture);
        action->setIconText(mode.iconText);
        action->setCheckable(true);
        m_modeGroup->addAction(action);
        // Copied out so the lambda holds the value; the modes array ends with this function.
        const PictureView::Mode viewMode = mode.mode;
        connect(action, &QAction::triggered, this, [this, viewMode] { SetViewMode(viewMode); });
    }

    QAction *zoomOut = MakeAction("ZoomOut1", "Zoom&Out", CommandPicture::ZoomOut, "zoom-out");
    zoomOut->setIconText("Zoom Out");
    zoomOut->setShortcuts({QKeySequence::ZoomOut, QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    connect(zoomOut, &QAction::triggered, this, &TDrawForm::ZoomOut);
    QAction *zoomIn = MakeAction("ZoomIn1", "Zoom&In", CommandPicture::ZoomIn, "zoom-in");
    zoomIn->setIconText("Zoom In");
    // "+" needs Shift on many keyboards; some desktops report the Shift with it.
    zoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus)});
    connect(zoomIn, &QAction::triggered, this, &TDrawForm::ZoomIn);
    QAction *zoomFit = MakeAction("ZoomFit1", "Zoom&Fit", CommandPicture::ZoomFit, "zoom-fit-best");
    zoomFit->setIconText("Zoom Fit");
    zoomFit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(zoomFit, &QAction::triggered, this, &TDrawForm::ZoomFit);

    m_filterGroup = new QActionGroup(this);
    m_filterGroup->setExclusive(true);
    for (const std::string_view name : ZoomFilterNames()) {
        // The action text is the filter name exactly, with no "&" added, because ChooseZoomFilter
        // finds the action to check by comparing its text with ZoomFilterName.
        const QString caption = QString::fromUtf8(name.data(), int(name.size()));
        const std::string objectName = std::string(name) + "1";
        QAction *action = MakeAction(objectName.c_str(), caption, std::nullopt);
        action->setCheckable(true);
        m_filterGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, caption] { ChooseZoomFilter(caption); });
    }

    QAction *fullScreen = MakeAction("FullScreen1", "F&ull Screen", std::nullopt, "view-fullscreen");
    fullScreen->setShortcut(QKeySequence(Qt::Key_F11));
    fullScreen->setCheckable(true);
    // Connected to toggled rather than triggered, so the Escape shortcut's setChecked(false) also
    // leaves full screen, as the menu and F11 do.
    connect(fullScreen, &QAction::toggled, this, [this](bool on) {
        if (on)
            showFullScreen();
        else
            showNormal();
    });

    QAction *options = MakeAction("Options1", "&Options ...", CommandPicture::Options, "preferences-system");
    options->setIconText("Options");
    options->setMenuRole(QAction::PreferencesRole);
    connect(options, &QAction::triggered, this, &TDrawForm::OptionsCommand);

    QAction *contents = MakeAction("Contents1", "&Contents", std::nullopt, "help-contents");
    contents->setShortcut(QKeySequence::HelpContents);
    connect(contents, &QAction::triggered, this, &TDrawForm::OpenDocumentation);
    QAction *about = MakeAction("About1", "&About ...", std::nullopt, "help-about");
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &TDrawForm::ShowAbout);
    for (const auto &[name, text] : {std::pair{"Bugreport1", "&Bug report"}, std::pair{"Informationrequest1", "&Information request"},
                                     std::pair{"Suggestions1", "&Suggestions"}, std::pair{"Other1", "&Other"}})
        later(MakeAction(name, text, std::nullopt), "Writing to the makers is not available yet");
    later(MakeAction("ProductPage1", "&Product page", std::nullopt), "The web pages are not available yet");
    later(MakeAction("HomePage1", "&Home page", std::nullopt), "The web pages are not available yet");
    later(MakeAction("GetLanguage1", "&Get Language", std::nullopt), "Language files are not available yet");
}

void TDrawForm::BuildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName("MainMenu");
    auto menu = [&](const char *name, const QString &title) {
        QMenu *m = bar->addMenu(title);
        m->setObjectName(name);
        m->menuAction()->setObjectName(QString(name) + "Menu");
        return m;
    };
    auto a = [this](const char *name) { return m_actions.at(name); };

    m_fileMenu = menu("File1", "&File");
    for (const char *name : {"Open1", "Save1", "Print1", "Acquire1", "Batchprocess1", "Wizard1", "ImageAssociations1"})
        m_fileMenu->addAction(a(name));
    m_recentSeparator = m_fileMenu->addSeparator();
    // One hidden action per slot up to kMaxRecentFiles; UpdateRecentFilesMenu gives them their
    // text and shows as many as the settings list holds.
    for (size_t i = 0; i < kMaxRecentFiles; ++i) {
        auto *recent = new QAction(this);
        recent->setObjectName(QString("MRU%1").arg(i + 1));
        recent->setVisible(false);
        connect(recent, &QAction::triggered, this, [this, i] {
            // The action holds its slot, not a path, so it opens whatever is in that slot when
            // chosen; the bound check covers a list shorter than the slots.
            if (i < m_settings.recentFiles.size())
                OpenFile(QString::fromStdString(m_settings.recentFiles[i]));
        });
        m_fileMenu->addAction(recent);
        m_recentActions.push_back(recent);
    }
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(m_exitAction);

    QMenu *edit = menu("Edit1", "&Edit");
    for (const char *name : {"Undo1", "Copy1", "Crop1"})
        edit->addAction(a(name));

    QMenu *view = menu("View1", "&View");
    for (const char *name : {"Scrollmode1", "Zoommode1", "Selectmode1"})
        view->addAction(a(name));
    view->addSeparator();
    for (const char *name : {"ZoomOut1", "ZoomIn1", "ZoomFit1"})
        view->addAction(a(name));
    view->addSeparator();
    // The same menu is hung on the tool bar's filter button, so both show one exclusive group and
    // one checked filter.
    m_filterMenu = view->addMenu("&Filter");
    m_filterMenu->setObjectName("Filter1");
    for (QAction *action : m_filterGroup->actions())
        m_filterMenu->addAction(action);
    view->addSeparator();
    view->addAction(a("FullScreen1"));

    // The image commands come with the image editing; their menus are here already.
    QMenu *image = menu("Image1", "&Image");
    for (const auto &[name, title] : {std::pair{"ColorAdjust1", "Color &Adjust"}, std::pair{"ColorMode1", "Color &Mode"},
                                      std::pair{"Effects1", "&Effects"}, std::pair{"Flip1", "&Flip"},
                                      std::pair{"Rotate1", "&Rotate"}}) {
        QMenu *sub = image->addMenu(title);
        sub->setObjectName(name);
        sub->menuAction()->setEnabled(false);
        sub->menuAction()->setProperty("later", true);
    }

    QMenu *tools = menu("Tools1", "&Tools");
    tools->addAction(a("Options1"));

    QMenu *help = menu("Help1", "&Help");
    help->addAction(a("Contents1"));
    help->addAction(a("About1"));
    QMenu *mail = help->addMenu("E-&mail us");
    mail->setObjectName("Emailus1");
    for (const char *name : {"Bugreport1", "Informationrequest1", "Suggestions1", "Other1"})
        mail->addAction(a(name));
    QMenu *web = help->addMenu("&Web");
    web->setObjectName("Web1");
    web->addAction(a("ProductPage1"));
    web->addAction(a("HomePage1"));
    help->addAction(a("GetLanguage1"));
}

void TDrawForm::BuildToolBar()
{
    QToolBar *bar = addToolBar("Tool bar");
    bar->setObjectName("ToolBar1");
    bar->setToolButtonStyle(Qt::ToolButtonFollowStyle);
    auto add = [&](const char *action, const char *buttonName) {
        bar->addAction(m_actions.at(action));
        // widgetForAction returns the button the bar made for the action, or null, in which case
        // nothing is named.
        if (QWidget *button = bar->widgetForAction(m_actions.at(action)))
            button->setObjectName(buttonName);
    };
    add("Open1", "TBOpen");
    add("Save1", "TBSave");
    add("Print1", "TBPrint");
    add("Acquire1", "TBAcquire");
    add("Batchprocess1", "TBBatchProcess");
    bar->addSeparator();
    add("Undo1", "TBUndo");
    bar->addSeparator();
    add("Scrollmode1", "TBScrollMode");
    add("Zoommode1", "TBZoomMode");
    add("Selectmode1", "TBSelectMode");
    bar->addSeparator();
    add("ZoomOut1", "TBZoomOut");
    add("ZoomIn1", "TBZoomIn");
    add("ZoomFit1", "TBZoomFit");

    m_filterButton = new QToolButton(bar);
    m_filterButton->setObjectName("TBZoomFilter");
    m_filterButton->setText("Zoom Filter");
    m_filterButton->setToolTip("Zoom Filter");
    m_filterButton->setMenu(m_filterMenu);
    // InstantPopup opens the filter menu on any click; the button has no action of its own.
    m_filterButton->setPopupMode(QToolButton::InstantPopup);
    m_filterButton->setToolButtonStyle(Qt::ToolButtonFollowStyle);
    m_filterButton->setIcon(CommandIcon(CommandPicture::ZoomFilter));
    bar->addWidget(m_filterButton);
    bar->addSeparator();
    add("Options1", "TBOptions");
}

void TDrawForm::BuildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName("StatusBar1");
    auto panel = [&](const char *name, int width) {
        auto *label = new QLabel(bar);
        label->setObjectName(name);
        label->setFixedWidth(width);
        label->setFrameShape(QFrame::StyledPanel);
        label->setFrameShadow(QFrame::Sunken);
        bar->addWidget(label);
        return label;
    };
    m_sizePanel = panel("StatusPanel1", kSizePanelWidth);
    m_zoomPanel = panel("StatusPanel2", kZoomPanelWidth);
    m_textPanel = panel("StatusPanel3", kTextPanelWidth);
    // The fourth panel holds the progress bar and, while work runs, the button that stops it.
    m_progress = new QProgressBar(bar);
    m_progress->setObjectName("ProgressBar1");
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    // Stretch 1 gives the progress bar all width left over by the three fixed panels.
    bar->addWidget(m_progress, 1);
    m_cancelButton = new QToolButton(bar);
    m_cancelButton->setObjectName("CancelButton");
    m_cancelButton->setText("Cancel");
    m_cancelButton->setToolTip("Stop the work (Escape)");
    m_cancelButton->setIcon(CommandIcon(CommandPicture::Cancel, "process-stop"));
    m_cancelButton->setAutoRaise(true);
    // Hidden until StartWork shows it and FinishWork hides it again.
    m_cancelButton->setVisible(false);
    connect(m_cancelButton, &QToolButton::clicked, this, &TDrawForm::CancelWork);
    bar->addWidget(m_cancelButton);
}

void TDrawForm::UpdateCommandStates()
{
    const bool loaded = FileLoaded();
    m_actions.at("Save1")->setEnabled(loaded);
    m_actions.at("Copy1")->setEnabled(loaded);
    m_actions.at("ZoomFit1")->setEnabled(loaded);
    // Set here because ZoomsByRendering depends on the open document and the noZoom option, which
    // change with opens and with the options dialog, both of which call this.
    m_view->SetZoomClicksHandledOutside(ZoomsByRendering());
}

void TDrawForm::UpdateRecentFilesMenu()
{
    const auto &files = m_settings.recentFiles;
    for (size_t i = 0; i < m_recentActions.size(); ++i) {
        QAction *action = m_recentActions[i];
        if (i < files.size()) {
            QString text = QString::fromStdString(files[i]);
            // A single "&" in a path would be taken as a mnemonic and vanish from the menu;
            // doubling it shows it as written.
            text.replace("&", "&&");
            // "&1", "&2" and so on make each entry's number its keyboard accelerator.
            action->setText(QString("&%1 %2").arg(i + 1).arg(text));
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
    // With no recent files the separator is hidden as well, so the File menu shows no empty
    // section.
    m_recentSeparator->setVisible(!files.empty());
}

void TDrawForm::UpdateCaption()
{
    if (!m_document) {
        setWindowTitle(ProgramTitle());
        setWindowFilePath(QString());
        return;
    }
    setWindowTitle(ProgramTitle() + " - " + FromPath(m_document->path.filename()));
    setWindowFilePath(FromPath(m_document->path));
}

void TDrawForm::UpdateSizeZoomStatus()
{
    if (!m_document) {
        m_sizePanel->clear();
        m_zoomPanel->clear();
        return;
    }
    m_sizePanel->setText(QString::fromStdString(SizeStatus(m_plan.view)));
    m_zoomPanel->setText(QString::fromStdString(ZoomStatus(float(m_view->ZoomPercent()))));
}

void TDrawForm::ShowPhase(const QString &text) { m_textPanel->setText(text); }

void TDrawForm::SetProgress(int percent) { m_progress->setValue(std::clamp(percent, 0, 100)); }

void TDrawForm::ApplyBackground() { m_view->SetBackground(ColourOfSetting(m_settings.main.bgColor, palette())); }

// The per-file override (5 for an image) wins over the size mode in the settings.
int TDrawForm::EffectiveSizeMode() const { return m_sizeOverride.value_or(m_settings.options.size); }

// A save posts to the worker without a Work record, so the worker is asked as well as m_work.
bool TDrawForm::Busy() const { return m_work.has_value() || m_worker->Busy(); }

// ---- Work on the worker thread ------------------------------------------------------------

template <typename Result>
void TDrawForm::Reply(Result &&deliver)
{
    // Queued, so the functor runs later in this window's thread whatever thread posts it; every
    // result from the worker comes back this way.
    QMetaObject::invokeMethod(this, std::forward<Result>(deliver), Qt::QueuedConnection);
}

TDrawForm::Work &TDrawForm::StartWork(WorkKind kind)
{
    // New work replaces the work running: that one is told to stop, and what it still sends
    // back is dropped.
    if (m_work)
        m_work->cancel->store(true);
    // Jobs also hold their cancel flags; flags whose jobs have ended are pruned here, and the
    // destructor sets those still alive.
    m_liveCancels.erase(std::remove_if(m_liveCancels.begin(), m_liveCancels.end(),
                                       [](const auto &weak) { return weak.expired(); }),
                        m_liveCancels.end());
    Work work;
    // Ids only grow, so a reply can tell from its id alone whether its work is still the current
    // one.
    work.id = m_nextWorkId++;
    work.kind = kind;
    work.cancel = std::make_shared<std::atomic<bool>>(false);
    m_liveCancels.push_back(work.cancel);
    m_work = std::move(work);
    SetProgress(0);
    m_cancelButton->setVisible(true);
    // Zoom work does not mark the view busy; every other kind does, until FinishWork clears it.
    if (kind != WorkKind::Zoom)
        m_view->SetBusy(true);
    return *m_work;
}

void TDrawForm::FinishWork(int id)
{
    // Late calls for replaced work do nothing, so only the current work resets the progress bar,
    // phase and cancel button.
    if (!IsCurrentWork(id))
        return;
    m_work.reset();
    SetProgress(0);
    ShowPhase(QString());
    m_cancelButton->setVisible(false);
    m_view->SetBusy(false);
    emit WorkFinished();
    // A view render asked for while an open or a full render ran (see RequestViewRender) starts
    // now, against the picture that work just left.
    if (m_pendingViewRender) {
        m_pendingViewRender = false;
        RequestViewRender();
    }
}

void TDrawForm::CancelledWork(int id)
{
    if (!IsCurrentWork(id))
        return;
    // cancelClock runs only when CancelWork was used; m_lastCancelMs then keeps how long the stop
    // took, nanoseconds divided by a million giving milliseconds.
    if (m_work->cancelClock.isValid())
        m_lastCancelMs = m_work->cancelClock.nsecsElapsed() / 1e6;
    FinishWork(id);
}

void TDrawForm::CancelWork()
{
    // Nothing running, or already told to stop: a second Escape neither restarts the clock nor
    // shows the phase again.
    if (!m_work || m_work->cancel->load())
        return;
    m_work->cancel->store(true);
    m_work->cancelClock.start();
    ShowPhase("Cancelling ...");
    // A folder search cannot be stopped inside; its result is simply not used.
    if (m_work->kind == WorkKind::Search)
        CancelledWork(m_work->id);
}

std::function<void(LoadPhase, int)> TDrawForm::LoadProgressReporter(int workId)
{
    // Only the worker calls it: the last report sent is its own.
    auto last = std::make_shared<std::pair<int, int>>(-1, -1);
    return [this, workId, last](LoadPhase phase, int percent) {
        // Repeats of the same phase and percentage are dropped before they reach the event queue,
        // so the window gets one reply per change.
        if (last->first == int(phase) && last->second == percent)
            return;
        *last = {int(phase), percent};
        Reply([this, workId, phase, percent] {
            // Replies for replaced or cancelled work are dropped, so a late report cannot
            // overwrite "Cancelling ..." or the next work's progress.
            if (!IsCurrentWork(workId) || m_work->cancel->load())
                return;
            ShowPhase(phase == LoadPhase::Reading ? "File Reading ..." : "Data Parsing ...");
            SetProgress(percent);
        });
    };
}

std::function<void(int)> TDrawForm::RenderProgressReporter(int workId, QString phase)
{
    // The same suppression as the load reporter; the phase text travels with each reply so it is
    // shown again with the percentage.
    auto last = std::make_shared<int>(-1);
    return [this, workId, last, phase](int percent) {
        if (*last == percent)
            return;
        *last = percent;
        Reply([this, workId, percent, phase] {
            if (!IsCurrentWork(workId) || m_work->cancel->load())
                return;
            ShowPhase(phase);
            SetProgress(percent);
        });
    };
}

RenderOptions TDrawForm::CurrentRenderOptions(std::optional<int> sizeOverride) const
{
    RenderOptions options = RenderOptionsFromSettings(m_settings, DesktopSystemColours(palette()));
    // Only the size mode is replaced; m_settings keeps its own value.
    if (sizeOverride)
        options.size = *sizeOverride;
    return options;
}

DocumentRenderRequest TDrawForm::BaseRenderRequest(std::optional<int> sizeOverride) const
{
    DocumentRenderRequest request;
    request.options = CurrentRenderOptions(sizeOverride);
    // FitSize is the client area used for size mode 0.
    const QSize client = m_view->FitSize();
    request.windowSize = DeviceSize{client.width(), client.height()};
    // Line weights are sized for the screen's logical resolution (96 on most desktops): the
    // picture is the one that is saved, and the same settings give the same file here as on
    // the command line. On a HiDPI screen the picture has more pixels, not wider lines.
    const QScreen *screen = this->screen();
    // Without a screen 96 is assumed; std::max keeps a report under half a dot per inch from
    // rounding to 0.
    request.screenDpi = screen ? std::max(1, int(std::lround(screen->logicalDotsPerInchX()))) : 96;
    request.filter = m_view->Filter();
    return request;
}

// ---- Opening ------------------------------------------------------------------------------

void TDrawForm::OpenCommand()
{
    QFileDialog dialog(this, "Open");
    dialog.setObjectName("OpenDialog");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList filters;
    for (const FileFilterEntry &entry : OpenFilterEntries())
        filters << QString::fromStdString(NameFilterText(entry));
    dialog.setNameFilters(filters);
    // "All graphics" has fifty patterns; the captions name the kinds well enough.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // The dialog starts in the folder of the file shown, otherwise where Qt chooses.
    if (m_document)
        dialog.setDirectory(FromPath(m_document->path.parent_path()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    OpenFile(dialog.selectedFiles().first());
}

void TDrawForm::OpenFile(const QString &path)
{
    const fs::path file = ToPath(path);
    std::error_code error;
    // Checked on this thread first, so a missing path or a folder (a stale recent entry, say)
    // warns at once without starting any work.
    if (!fs::is_regular_file(file, error)) {
        QMessageBox box(QMessageBox::Warning, "Warning", "The file doesn't exist.", QMessageBox::Ok, this);
        box.setObjectName("MissingFileMessage");
        box.setInformativeText(path);
        if (m_environment.interactive)
            box.exec();
        return;
    }

    // Starting work tells any running open or render to stop; if its document still arrives, the
    // job below frees it.
    Work &work = StartWork(WorkKind::Open);
    auto note = std::make_shared<LoadNote>();
    // The recent-files list keeps the full path, so that it opens from any folder later.
    note->path = QString::fromStdString(fs::absolute(file, error).lexically_normal().string());
    // An image is shown at its own size; the setting stays for the drawings that follow.
    if (LowerExtension(file) != ".dxf")
        note->sizeOverride = 5;
    ShowPhase("File Reading ...");

    LoadRequest request;
    request.path = file;
    request.fontName = m_settings.options.fontName;
    request.extents = m_settings.options.extents;
    request.dpiAdjustment = m_environment.dpiAdjustment;
    // The request holds only a raw pointer to the flag; the job captures the shared_ptr as cancel,
    // which keeps the flag alive until the load ends even after newer work replaces this Work.
    request.cancel = work.cancel.get();
    request.progress = LoadProgressReporter(work.id);
    const int id = work.id;
    m_worker->Post([this, state = m_state, request, note, id, cancel = work.cancel] {
        LoadOutcome outcome = LoadDocument(request);
        note->status = outcome.status;
        note->message = std::move(outcome.message);
        note->unsupportedNames = std::move(outcome.unsupportedNames);
        note->warnings = std::move(outcome.warnings);
        std::unique_ptr<Document> dropped;
        // A cancelled load can still hand back what it read; it is freed here and never becomes
        // pending.
        if (outcome.document && outcome.status != LoadStatus::Cancelled) {
            note->info = outcome.document->info;
            dropped = std::move(state->pending); // an earlier open that was never shown
            state->pending = std::move(outcome.document);
            // Tags pending with this open's id, so RenderOpened renders only its own file and
            // reports cancelled if a later open has taken the slot.
            state->pendingWork = id;
        } else {
            dropped = std::move(outcome.document);
        }
        Reply([this, id, note] { Loaded(id, note); });
        // A large drawing takes a while to free: the window is told first.
        dropped.reset();
    });
}

void TDrawForm::Loaded(int workId, std::shared_ptr<LoadNote> note)
{
    if (!IsCurrentWork(workId))
        return; // replaced by newer work; the next open drops its document
    // The flag is checked too: a cancel that came after the worker finished reading still counts.
    // The pending file then stays until the next open's job or the destructor frees it.
    if (note->status == LoadStatus::Cancelled || m_work->cancel->load()) {
        CancelledWork(workId);
        return;
    }
    if (note->status == LoadStatus::Failed) {
        FinishWork(workId);
        if (m_environment.interactive)
            QMessageBox::warning(this, "Warning", QString::fromStdString(note->message));
        return;
    }
    if (m_environment.interactive && m_settings.options.show) {
        // The options come before the first render, which then uses them. Cancel keeps the
        // settings and still shows the file, rather than leaving the old picture under the new
        // file's name.
        ShowPhase(QString());
        SetProgress(0);
        // The dialog can change note->sizeOverride and the settings the first render reads, so it
        // runs before RenderOpened.
        RunOptionsDialog(&note->info, note->sizeOverride);
        // The dialog runs its own event loop; work started meanwhile replaces this one, which then
        // ends here.
        if (!IsCurrentWork(workId))
            return;
    }
    RenderOpened(workId, note);
}

void TDrawForm::RenderOpened(int workId, std::shared_ptr<LoadNote> note)
{
    DocumentRenderRequest request = BaseRenderRequest(note->sizeOverride);
    // A drawing in tile mode 0 is drawn through its viewports, so that phase gets its own caption.
    const QString phase = note->info.IsDrawing() && note->info.tileMode == 0 ? "ViewPort Drawing ..." : "Drawing ...";
    ShowPhase(phase);
    request.cancel = m_work->cancel.get();
    request.progress = RenderProgressReporter(workId, phase);
    m_worker->Post([this, state = m_state, request, note, workId, cancel = m_work->cancel] {
        // The slot may be empty or hold a later open's file; this work then reports itself
        // cancelled rather than rendering something else.
        if (!state->pending || state->pendingWork != workId) {
            Reply([this, workId] { CancelledWork(workId); });
            return;
        }
        RenderOutcome outcome = RenderDocument(*state->pending, request);
        int generation = 0;
        std::unique_ptr<Document> previous;
        // Only a rendered image makes pending current and raises the generation; a refused or
        // cancelled render frees the new file and leaves the old one current.
        if (!outcome.image.isNull()) {
            previous = std::move(state->current);
            state->current = std::move(state->pending);
            generation = ++state->generation;
        } else {
            previous = std::move(state->pending);
        }
        state->pendingWork = 0;
        Reply([this, workId, note, outcome, generation] { ShowRendered(workId, note, outcome, generation); });
        // The drawing no longer needed goes after the window has been told, and on this thread.
        previous.reset();
    });
}

void TDrawForm::ShowRendered(int workId, std::shared_ptr<LoadNote> note, const RenderOutcome &outcome, int generation)
{
    if (generation > 0) {
        // The worker now holds this file as its current one: the view follows whatever became
        // of the work meanwhile.
        m_documentGeneration = generation;
        // Set before the id check below, because RenderAgain and zoom jobs compare
        // m_documentGeneration with the worker's, and the two must agree whatever became of the
        // work.
        m_document = note->info;
        m_sizeOverride = note->sizeOverride;
        m_plan = outcome.plan;
        m_aspectRatio = outcome.plan.view.aspectRatio;
        // The image is the whole picture at the plan's scale, so it is shown at 100 % from its
        // top-left corner.
        m_view->SetPicture(outcome.image, 100, QPoint(0, 0));
        UpdateCommandStates();
        UpdateSizeZoomStatus();
        UpdateCaption();
        // Only a full read enters the recent files; a Partial one is shown but not remembered.
        if (note->status == LoadStatus::Loaded) {
            AddRecentFile(m_settings.recentFiles, note->path.toStdString());
            UpdateRecentFilesMenu();
        }
        emit PictureShown();
    }
    if (!IsCurrentWork(workId))
        return;
    // An empty image counts as cancelled when the flag was set, even if the renderer did not
    // report the cancel itself.
    if (outcome.cancelled || (outcome.image.isNull() && m_work->cancel->load())) {
        CancelledWork(workId);
        return;
    }
    FinishWork(workId);
    // What the reader could not use in full is kept beside the load phases for whoever asks.
    QStringList warnings;
    for (const std::string &warning : note->warnings)
        warnings << QString::fromStdString(warning);
    // Replaced on every open, so an empty list clears the previous file's warnings.
    m_textPanel->setToolTip(warnings.join('\n'));
    if (!m_environment.interactive)
        return;
    // A render error is the only message then; the Partial warning and the notice are skipped.
    if (outcome.error) {
        QMessageBox::warning(this, "Warning", QString::fromStdString(*outcome.error));
        return;
    }
    if (note->status == LoadStatus::Partial)
        QMessageBox::warning(this, "Warning",
                             "The drawing was read only up to an error; it shows what was read.\n\n" +
                                 QString::fromStdString(note->message));
    // The notice lists entity kinds the reader does not draw; it is shown only for drawings and
    // only while the notice setting is on.
    if (note->info.IsDrawing() && !note->unsupportedNames.empty() && m_settings.options.notice)
        ShowNotice(note->unsupportedNames);
}

void TDrawForm::OpenDropped(const std::vector<fs::path> &names)
{
    if (names.empty())
        return;
    // A drop replaces running work like any open; the search runs on the worker because
    // FindDroppedPicture may have to look through dropped folders.
    Work &work = StartWork(WorkKind::Search);
    ShowPhase("Searching ...");
    // The search has no percentage to show: the bar runs to and fro.
    m_progress->setRange(0, 0);
    const int id = work.id;
    m_worker->Post([this, names, id] {
        const std::optional<fs::path> found = FindDroppedPicture(names);
        Reply([this, id, found] {
            // The range is restored before the id check, so a cancelled or replaced search does
            // not leave the bar running to and fro.
            m_progress->setRange(0, 100);
            if (!IsCurrentWork(id))
                return;
            // Finished first, because OpenFile starts new work and would otherwise cancel this one
            // through StartWork.
            FinishWork(id);
            // A drop without any picture opens nothing.
            if (found)
                OpenFile(FromPath(*found));
        });
    });
}

void TDrawForm::dragEnterEvent(QDragEnterEvent *event)
{
    // The drag is accepted as soon as one local file is among the URLs; others are ignored.
    if (event->mimeData()->hasUrls()) {
        for (const QUrl &url : event->mimeData()->urls()) {
            if (url.isLocalFile()) {
                event->acceptProposedAction();
                return;
            }
        }
    }
}

void TDrawForm::dropEvent(QDropEvent *event)
{
    std::vector<fs::path> names;
    // Remote URLs are left out; an empty list opens nothing.
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            names.push_back(ToPath(url.toLocalFile()));
    }
    event->acceptProposedAction();
    OpenDropped(names);
}

// ---- Rendering again ----------------------------------------------------------------------

void TDrawForm::RenderAgain()
{
    // Nothing is open: there is nothing to render again.
    if (!m_document)
        return;
    Work &work = StartWork(WorkKind::Render);
    DocumentRenderRequest request = BaseRenderRequest(m_sizeOverride);
    const QString phase = m_document->IsDrawing() && m_document->tileMode == 0 ? "ViewPort Drawing ..." : "Drawing ...";
    ShowPhase(phase);
    request.cancel = work.cancel.get();
    request.progress = RenderProgressReporter(work.id, phase);
    const int id = work.id;
    // A file that becomes current after this is posted changes the worker's generation, and the
    // job then reports cancelled instead of rendering the new file with these options.
    const int generation = m_documentGeneration;
    m_worker->Post([this, state = m_state, request, id, generation, cancel = work.cancel] {
        RenderOutcome outcome;
        if (state->current && state->generation == generation)
            outcome = RenderDocument(*state->current, request);
        else
            outcome.cancelled = true;
        Reply([this, id, outcome] { ApplyViewRender(id, outcome); });
    });
}

bool TDrawForm::ZoomsByRendering() const
{
    // A drawing with the noZoom option is rendered again at each new scale; images, and drawings
    // without the option, scale the pixels already shown.
    return m_document && m_document->IsDrawing() && m_settings.options.noZoom;
}

// Checks the side the picture would reach: a 2000 by 1000 picture at 100 % zoomed by 0.5 gives
// 1000, allowed; zooming out stops once the larger side would drop below kSmallestRender.
bool TDrawForm::ZoomAllowed(double factor) const
{
    const QSize content = m_view->ContentSize();
    const double side = std::max(content.width(), content.height()) * m_view->ZoomPercent() / 100 * factor;
    if (factor < 1)
        return side >= kSmallestRender;
    if (ZoomsByRendering() || m_view->ShowsRegion())
        return side <= kLargestPicture;
    // Magnified pixels: up to one picture pixel filling the view.
    return m_view->ZoomPercent() * factor <= 100.0 * std::max(m_view->ClientSize().width(), 1);
}

void TDrawForm::ZoomByRendering(double factor, std::optional<QPointF> anchor)
{
    if (!ZoomAllowed(factor))
        return;
    // The view magnifies at once; the picture rendered at the new scale replaces it when ready.
    m_view->SetZoomPercent(m_view->ZoomPercent() * factor, anchor);
    // A delayed render still waiting is dropped, since the render below covers the new scale at
    // once.
    m_viewRenderTimer.stop();
    RequestViewRender();
    UpdateSizeZoomStatus();
}

void TDrawForm::RequestViewRender()
{
    // Images and metafiles are never rendered again for a zoom: the view scales their pixels.
    if (!m_document || !m_document->IsDrawing())
        return;
    if (m_work && m_work->kind != WorkKind::Zoom) {
        // An open or a render runs: its picture comes first, then this one.
        m_pendingViewRender = true;
        return;
    }
    const double zoom = m_view->ZoomPercent() / 100.0;
    // Within 1e-4 of 100 % the view already shows the picture at its rendered scale.
    const bool atScale = std::abs(zoom - 1) < 1e-4;
    RenderPlan plan = m_plan;
    plan.error.reset();
    ZoomByRerender(plan.view, float(zoom * 100), 1.0);
    // At least one pixel a side, so a tiny transform still gives a valid size.
    plan.width = std::max(plan.view.PixelWidth(), 1);
    plan.height = std::max(plan.view.PixelHeight(), 1);
    // Zooming out below kSmallestRender keeps the current picture, only reduced by the view.
    if (std::max(plan.width, plan.height) < kSmallestRender)
        return;
    std::optional<QRect> region;
    if (CheckBitmapSize(plan.width, plan.height)) {
        // Too large to hold whole: the part in sight and half a screen around it.
        const QRect visible = m_view->VisibleContentRect();
        const QSize client = m_view->ClientSize();
        // The visible rectangle is in the current picture's pixels; times zoom it is in the new
        // picture's. At 200 % with an 800 by 600 client, (100, 50, 400x300) becomes (200, 100,
        // 800x600), widened by half a client to (-200, -200, 1600x1200), then clipped at the
        // picture's corner to (0, 0, 1400x1000).
        const QRectF scaled(QPointF(visible.topLeft()) * zoom, QSizeF(visible.size()) * zoom);
        const QRect wanted = scaled.toAlignedRect().adjusted(-client.width() / 2, -client.height() / 2,
                                                             client.width() / 2, client.height() / 2);
        region = wanted & QRect(0, 0, plan.width, plan.height);
        // Nothing of the picture is in sight: no render.
        if (region->isEmpty())
            return;
    }
    if (atScale && !region && !m_view->ShowsRegion())
        return; // the picture in the view is already this one
    if (region && m_view->ShowsRegion() && atScale &&
        QRect(m_view->ImageOrigin(), m_view->Image().size()).contains(m_view->VisibleContentRect()))
        return; // the region in the view still covers what is in sight

    // A zoom started while an earlier zoom renders replaces it; the earlier image is dropped by
    // the id check in ApplyViewRender.
    Work &work = StartWork(WorkKind::Zoom);
    DocumentRenderRequest request = BaseRenderRequest(m_sizeOverride);
    // The caller's plan replaces the options' own placement, so the drawing is rendered at the
    // view's scale rather than fitted again.
    request.plan = plan;
    request.region = region;
    request.cancel = work.cancel.get();
    const int id = work.id;
    const int generation = m_documentGeneration;
    m_worker->Post([this, state = m_state, request, id, generation, cancel = work.cancel] {
        RenderOutcome outcome;
        // A zoom of a file the view no longer shows has nothing to do.
        if (state->current && state->generation == generation)
            outcome = RenderDocument(*state->current, request);
        else
            outcome.cancelled = true;
        Reply([this, id, outcome] { ApplyViewRender(id, outcome); });
    });
}

void TDrawForm::ApplyViewRender(int workId, const RenderOutcome &outcome)
{
    if (!IsCurrentWork(workId))
        return;
    // The error, if any, is shown after the work ends, so the busy state is cleared before the
    // message box runs.
    if (outcome.cancelled || outcome.image.isNull()) {
        if (outcome.cancelled)
            CancelledWork(workId);
        else
            FinishWork(workId);
        if (outcome.error && m_environment.interactive)
            QMessageBox::warning(this, "Warning", QString::fromStdString(*outcome.error));
        return;
    }
    const WorkKind kind = m_work->kind;
    if (kind == WorkKind::Render) {
        // Rendered afresh with new settings: shown whole, at 100 %.
        m_plan = outcome.plan;
        m_aspectRatio = outcome.plan.view.aspectRatio;
        // The info copy follows, so the options dialog links width and height by the proportions
        // just rendered.
        if (m_document)
            m_document->aspectRatio = m_aspectRatio;
        m_view->SetPicture(outcome.image, 100, QPoint(0, 0));
    } else {
        // The drawing point in the middle of the view stays there; the zoom that the view had
        // reached beyond the rendered scale (the wheel turned on) is kept as magnification.
        const QSize client = m_view->ClientSize();
        const QPointF centre(client.width() / 2.0, client.height() / 2.0);
        const QPointF content = m_view->ContentPointAt(centre);
        // kx is how much larger the new scale is than the old: a view at 150 % renders at 1.5
        // times the scale, so kx is 1.5 and the view drops back to 100 %; if the wheel reached 180
        // % meanwhile, zoom becomes 120 % of the new picture.
        const double kx = outcome.plan.view.viewScaleX / m_plan.view.viewScaleX;
        const double ky = outcome.plan.view.viewScaleY / m_plan.view.viewScaleY;
        double zoom = m_view->ZoomPercent() / kx;
        // Rounding in the scale ratio would otherwise leave 99.999 % and start another render.
        if (std::abs(zoom - 100) < 0.01)
            zoom = 100;
        m_plan = outcome.plan;
        // The point that was under the centre, carried into the new picture's pixels by kx and ky,
        // is placed under the centre again.
        m_view->SetPictureAround(outcome.image, QSize(outcome.plan.width, outcome.plan.height), outcome.origin, zoom,
                                 QPointF(content.x() * kx, content.y() * ky), centre);
        // Still magnified beyond the rendered scale: the timer renders once more at the scale
        // reached.
        if (zoom != 100)
            m_viewRenderTimer.start();
    }
    UpdateSizeZoomStatus();
    FinishWork(workId);
    emit PictureShown();
}

// ---- The view's commands ------------------------------------------------------------------

void TDrawForm::SetViewMode(PictureView::Mode mode)
{
    const char *names[] = {"Scrollmode1", "Zoommode1", "Selectmode1"};
    // Checking one action of the exclusive group unchecks the other two.
    m_actions.at(names[int(mode)])->setChecked(true);
    m_view->SetMode(mode);
}

void TDrawForm::ZoomIn()
{
    if (!m_view->HasPicture())
        return;
    const double zoom = m_view->ZoomPercent();
    // Above 50 % a drawing that zooms by rendering grows by 1.5 and is rendered again; at 50 % or
    // below it doubles its shown pixels like an image, 25 % becoming 50 %.
    if (zoom > 50 && ZoomsByRendering()) {
        ZoomByRendering(1.5, std::nullopt);
        return;
    }
    if (!ZoomAllowed(2))
        return;
    m_view->SetZoomPercent(zoom * 2);
    // A region shows only part of a very large picture; after scaling, the part now in sight is
    // rendered.
    if (m_view->ShowsRegion())
        RequestViewRender();
    UpdateSizeZoomStatus();
}

void TDrawForm::ZoomOut()
{
    // Halved at once; ZoomAllowed refuses when the larger side would fall below kSmallestRender.
    if (!m_view->HasPicture() || !ZoomAllowed(0.5))
        return;
    m_view->SetZoomPercent(m_view->ZoomPercent() / 2);
    if (m_view->ShowsRegion())
        RequestViewRender();
    UpdateSizeZoomStatus();
}

void TDrawForm::ZoomFit()
{
    if (!m_document)
        return;
    // The whole picture's size, in single precision as the view's fit always was.
    const float w = float((m_plan.view.viewRight - m_plan.view.viewLeft) * m_plan.view.viewScaleX);
    const float h = float((m_plan.view.viewTop - m_plan.view.viewBottom) * m_plan.view.viewScaleY);
    const QSize view = m_view->FitSize();
    if (view.isEmpty() || w <= 0 || h <= 0)
        return;
    // The larger ratio limits the zoom: a 2000 by 1000 picture in an 800 by 600 view gives a =
    // 1.667 and b = 2.5, so the zoom is 40 %.
    const float a = h / float(view.height());
    const float b = w / float(view.width());
    m_view->SetZoomPercent(100.0f / std::max(a, b));
    // A region of a very large drawing becomes the whole drawing again at the fitted scale.
    if (m_view->ShowsRegion())
        RequestViewRender();
    UpdateSizeZoomStatus();
}

void TDrawForm::ViewChanged()
{
    UpdateSizeZoomStatus();
    // A region of a very large drawing follows the scroll bars.
    if (m_view->ShowsRegion() && ZoomsByRendering() &&
        !QRect(m_view->ImageOrigin(), m_view->Image().size()).contains(m_view->VisibleContentRect()))
        m_viewRenderTimer.start();
}

void TDrawForm::ViewClicked(QPointF viewPoint, Qt::MouseButton button)
{
    if (button == Qt::LeftButton) {
        // The drawing grows by half around the point clicked, which stays under the pointer.
        ZoomByRendering(1.5, viewPoint);
    } else if (button == Qt::RightButton && ZoomAllowed(0.6)) {
        m_view->SetZoomPercent(m_view->ZoomPercent() * 0.6, viewPoint);
        if (m_view->ShowsRegion())
            m_viewRenderTimer.start();
        UpdateSizeZoomStatus();
    }
}

void TDrawForm::ViewRectangle(QRectF content)
{
    if (content.width() <= 0 || content.height() <= 0)
        return;
    const QSize client = m_view->ClientSize();
    const double zoom = m_view->ZoomPercent() / 100.0;
    // Fits the dragged rectangle into the client: 200 by 100 picture pixels at 100 % in an 800 by
    // 600 view gives min(4, 6), so 400 %.
    const double factor = std::min(client.width() / (content.width() * zoom), client.height() / (content.height() * zoom));
    m_view->SetZoomPercent(m_view->ZoomPercent() * factor, m_view->ViewPointOf(content.center()));
    // The rectangle's centre after the zoom, then scrolled to the middle of the client.
    const QPointF centre = m_view->ViewPointOf(content.center());
    m_view->SetScrollPosition(m_view->ScrollPosition() +
                              (centre - QPointF(client.width() / 2.0, client.height() / 2.0)).toPoint());
    // Rendered at once rather than after the delay; RequestViewRender does nothing for an image.
    m_viewRenderTimer.stop();
    RequestViewRender();
    UpdateSizeZoomStatus();
}

void TDrawForm::ViewWheel(QPointF viewPoint, double factor)
{
    if (!ZoomAllowed(factor))
        return;
    m_view->SetZoomPercent(m_view->ZoomPercent() * factor, viewPoint);
    // Each step restarts the timer, so a drawing is rendered once the wheel has rested.
    if (ZoomsByRendering() || m_view->ShowsRegion())
        m_viewRenderTimer.start();
    UpdateSizeZoomStatus();
}

void TDrawForm::PointerMoved(QPointF content)
{
    // While an open or a full render runs the text panel shows its phase; positions return once it
    // ends. A zoom's render does not hide them.
    if ((m_work && m_work->kind != WorkKind::Zoom) || !m_document)
        return;
    const QSize size = m_view->ContentSize();
    // Outside the picture the panel is cleared rather than left showing the last position.
    if (content.x() < 0 || content.y() < 0 || content.x() >= size.width() || content.y() >= size.height()) {
        ShowPhase(QString());
        return;
    }
    if (m_document->IsDrawing()) {
        // Drawing units: the view transform backwards.
        const ViewTransform &v = m_plan.view;
        const double x = v.viewLeft + content.x() / v.viewScaleX;
        // Drawing y grows upward and view y downward: with viewTop 100 and 2 pixels a unit,
        // content y 50 is drawing y 75.
        const double y = v.viewTop - content.y() / v.viewScaleY;
        ShowPhase("Position: " + DrawingCoordinate(x, v.viewScaleX) + " x " + DrawingCoordinate(y, v.viewScaleY));
    } else {
        // An image shows the pixel under the pointer, its column and row rounded down.
        ShowPhase(QString("Position: %1 x %2").arg(int(std::floor(content.x()))).arg(int(std::floor(content.y()))));
    }
}

void TDrawForm::ChooseZoomFilter(const QString &name)
{
    const std::optional<ZoomFilter> filter = ZoomFilterByName(name.toStdString());
    // A name not in the list falls back to None, whose caption is then stored and checked.
    const ZoomFilter chosen = filter.value_or(ZoomFilter::None);
    const std::string_view caption = ZoomFilterName(chosen);
    m_settings.main.zoomFilter = std::string(caption);
    for (QAction *action : m_filterGroup->actions()) {
        if (action->text() == QString::fromUtf8(caption.data(), int(caption.size())))
            action->setChecked(true);
    }
    // The marked icon shows on the tool bar that a filter other than None is in use.
    m_filterButton->setIcon(CommandIcon(chosen == ZoomFilter::None ? CommandPicture::ZoomFilter
                                                                   : CommandPicture::ZoomFilterMarked));
    m_view->SetZoomFilter(chosen);
}

// ---- Saving and the clipboard -------------------------------------------------------------

void TDrawForm::SaveCommand()
{
    if (!m_document)
        return;
    // The name proposed is the file's own with the extension of the last save.
    fs::path proposed = m_document->path;
    // The last save's extension, stored with its dot, replaces the file's own; an empty one strips
    // it.
    proposed.replace_extension(m_settings.main.saveExt);
    SaveDialog dialog(FromPath(proposed), m_settings.main.saveInd, m_parameters, this);
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenPath().isEmpty())
        return;
    SaveTo(dialog.ChosenPath(), dialog.ChosenEntry());
}

void TDrawForm::SaveTo(const QString &path, int entry)
{
    if (!m_document || !m_view->HasPicture())
        return;
    const fs::path file = ToPath(path);
    const std::string extension = LowerExtension(file);
    // Remembered before the write, so the next save proposes this type even if this one fails.
    m_settings.main.saveInd = entry;
    m_settings.main.saveExt = extension;

    WriteParameters parameters = m_parameters;
    const ImageResolution drawingResolution{double(m_settings.options.dpix), double(m_settings.options.dpiy)};
    // With changeRes the options' resolution goes into the raster writer's parameters, for images
    // as well as drawings.
    if (m_settings.options.changeRes)
        parameters.resolution = drawingResolution;
    // Two entries write ".bmp": the sixth has the older OS/2 header.
    if (extension == ".bmp")
        parameters.bmpVariant = entry == 6 ? BmpVariant::Os2 : BmpVariant::Windows;
    // Drawings have no resolution of their own and take the options' one; images keep what the
    // file recorded.
    const ImageResolution resolution = m_document->IsDrawing() ? drawingResolution : m_document->resolution;
    const QImage picture = m_view->Image();
    const std::optional<MetafileKind> metafile = MetafileKindOf(file);
    const std::optional<VectorKind> vector = VectorKindOf(file);
    const bool drawing = m_document->IsDrawing();
    const RenderOptions options = CurrentRenderOptions(m_sizeOverride);
    const RenderPlan plan = m_plan;
    // Taken from BaseRenderRequest so vector output sizes line weights as the screen render does.
    const int screenDpi = BaseRenderRequest(m_sizeOverride).screenDpi;
    const int generation = m_documentGeneration;

    ShowPhase("Saving ...");
    m_progress->setRange(0, 0);
    // No StartWork: a save neither replaces nor cancels running work and has no cancel flag; Busy
    // still sees it through the worker.
    m_worker->Post([this, state = m_state, file, parameters, resolution, picture, metafile, vector, drawing, options,
                    plan, screenDpi, generation] {
        std::optional<std::string> error;
        std::vector<std::string> warnings;
        // Only a drawing saved under a metafile or vector name keeps its vectors; every other save
        // writes the captured image.
        const bool vectors = drawing && (metafile || vector);
        if (vectors && state->generation != generation) {
            // An open finished between the command and now: the drawing is no longer the one shown.
            error = file.string() + ": the drawing changed before it could be saved; nothing was written.";
        } else if (vectors && state->current && state->current->db) {
            // A drawing's metafile, PDF or SVG keeps its vectors, drawn through the view's transform.
            const DrawingMetafileRequest request{plan, 0, resolution, screenDpi};
            const MetafileSaveResult saved =
                metafile ? SaveDrawingMetafile(*state->current->db, options, request, file, *metafile)
                         : SaveDrawingVector(*state->current->db, options, request, file, *vector);
            warnings = saved.warnings;
            if (!saved.Ok())
                error = saved.Message();
        } else if (metafile || vector == VectorKind::Svg) {
            const MetafileSaveResult saved = metafile ? SavePictureMetafile(picture, resolution, file, *metafile)
                                                      : SavePictureSvg(picture, resolution, file);
            if (!saved.Ok())
                error = saved.Message();
        } else {
            const CodecResult saved = SaveImageFile(picture, resolution, file, parameters);
            if (!saved.Ok())
                error = saved.Message();
        }
        Reply([this, error, warnings] {
            m_progress->setRange(0, 100);
            SetProgress(0);
            // The phase is cleared only if no tracked work is showing its own.
            if (!m_work)
                ShowPhase(QString());
            emit WorkFinished();
            // An error wins over warnings, and of several warnings only the first is shown.
            if (error && m_environment.interactive)
                QMessageBox::warning(this, "Warning", QString::fromStdString(*error));
            else if (!warnings.empty() && m_environment.interactive)
                QMessageBox::information(this, "Corvane", QString::fromStdString(warnings.front()));
        });
    });
}

void TDrawForm::CopyCommand()
{
    if (m_view->HasPicture())
        QGuiApplication::clipboard()->setImage(m_view->Image());
}

// ---- Dialogs ------------------------------------------------------------------------------

bool TDrawForm::RunOptionsDialog(const DocumentInfo *document, std::optional<int> &sizeOverride)
{
    OptionsContext context;
    // The pointer is null with nothing open; the dialog then works from the settings' resolution
    // and the last aspect ratio.
    context.currentIsDrawing = document && document->IsDrawing();
    context.sizeMode = sizeOverride.value_or(m_settings.options.size);
    context.viewSize = m_view->FitSize();
    if (document) {
        context.actualSize = document->actualSize;
        context.imageResolution =
            document->IsDrawing() ? ImageResolution{double(m_settings.options.dpix), double(m_settings.options.dpiy)}
                                  : document->resolution;
    } else {
        context.imageResolution = {double(m_settings.options.dpix), double(m_settings.options.dpiy)};
    }
    // The proportions of the file in hand, also before its first render.
    context.aspectRatio = document ? document->aspectRatio : m_aspectRatio;
    context.programFolder = m_environment.programFolder;

    TOptionsForm form(m_settings, context, this);
    const bool accepted = form.exec() == QDialog::Accepted;
    if (!accepted)
        return false;
    // The form can change the proportions; the value is kept for the next render and the next time
    // the dialog opens.
    m_aspectRatio = form.AspectRatio();
    // Only mode 5 becomes a per-file override; any other choice falls back to the settings' size
    // mode, which the form may have changed.
    if (form.ChosenSizeMode() == 5)
        sizeOverride = 5;
    else
        sizeOverride.reset();
    // The settings the form edits include the background colour and the noZoom option, so both are
    // applied again.
    ApplyBackground();
    UpdateCommandStates();
    return true;
}

void TDrawForm::OptionsCommand()
{
    // The dialog gets a pointer into the optional, or null when nothing is open.
    const DocumentInfo *document = m_document ? &*m_document : nullptr;
    std::optional<int> sizeOverride = m_sizeOverride;
    if (!RunOptionsDialog(document, sizeOverride))
        return;
    if (!m_document) {
        m_view->ClearPicture();
        return;
    }
    // Stored before RenderAgain, which reads m_sizeOverride for the new render.
    m_sizeOverride = sizeOverride;
    RenderAgain();
}

void TDrawForm::ShowNotice(const std::vector<std::string> &names)
{
    TFormNotice notice(names, m_settings.options.notice, this);
    notice.exec();
}

void TDrawForm::ShowAbout()
{
    TAboutForm about(m_environment.programFolder, this);
    about.exec();
}

void TDrawForm::OpenDocumentation()
{
    if (const auto file = FindDocumentation(m_environment.programFolder)) {
        // The README is handed to whatever the desktop opens local files with.
        QDesktopServices::openUrl(QUrl::fromLocalFile(FromPath(*file)));
        return;
    }
    QMessageBox::information(this, "Corvane", "The documentation (README.md) was not found beside the program.");
}

// ---- Exit ---------------------------------------------------------------------------------

void TDrawForm::closeEvent(QCloseEvent *event)
{
    // Running work is told to stop first; the destructor later stops what is left and frees the
    // documents on the worker.
    CancelWork();
    // Stored as Base64 text in the settings; the constructor decodes it and restores the window
    // from it.
    m_settings.main.windowGeometry = saveGeometry().toBase64().toStdString();
    if (m_environment.writeSettingsOnExit) {
        const SaveResult saved = SaveSettings(m_settings, m_environment.iniPath);
        if (!saved && m_environment.interactive)
            QMessageBox::warning(this, "Warning", QString::fromStdString(saved.message));
    }
    // The window closes even when writing the settings failed; the warning is all the user gets.
    event->accept();
}

} // namespace corvane
