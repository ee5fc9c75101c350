#pragma once

#include "app/settings.h"
#include "app/ui/artwork.h"
#include "app/ui/document.h"
#include "app/ui/picture_view.h"
#include "app/ui/serial_worker.h"
#include "codecs/write_parameters.h"
#include "output/open_picture.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;

namespace corvane {

// What the window is told at start-up besides the settings.
struct WindowEnvironment {
    std::filesystem::path iniPath;       // where the settings are written at exit
    bool writeSettingsOnExit = true;     // off with "/noini"
    std::filesystem::path programFolder; // language files and the documentation beside the program
    WriteParameters writeParameters;     // the writers' parameters the command line set
    DpiAdjustment dpiAdjustment = DpiAdjustment::Keep; // "/adjustdpi"
    // Whether the dialogs an open may show ("Show", "Notice") appear; tests turn them off to
    // drive the window without a person.
    bool interactive = true;
};

// The main window: the picture in its view, every command in the menus and on the tool bar,
// the status bar with the load phases, the pointer position and the progress of the work.
//
// Loading, rendering and saving run on one worker thread that owns the open drawing; the window
// keeps only what it shows and the plan of its picture, so it repaints and takes Escape while a
// large drawing loads. An open replaces the picture only when it has succeeded: a failed or
// cancelled open leaves the previous one shown.
class TDrawForm : public QMainWindow {
    Q_OBJECT

public:
    TDrawForm(Settings &settings, WindowEnvironment environment, QWidget *parent = nullptr);
    ~TDrawForm() override;

    // Commands, as the menus and tool buttons call them.
    void OpenCommand();
    // Opens a drawing, an image or a metafile. An image or a metafile is shown at its own size
    // ("Use actual size") whichever way it was opened; the "Size" setting stays as it was, so the
    // next drawing renders with it.
    void OpenFile(const QString &path);
    void OpenDropped(const std::vector<std::filesystem::path> &names);
    void SaveCommand();
    // The save after the dialog: `entry` is the save dialog's filter entry (1-based).
    void SaveTo(const QString &path, int entry);
    void CopyCommand();
    void OptionsCommand();
    void ZoomIn();
    void ZoomOut();
    void ZoomFit();
    void SetViewMode(PictureView::Mode mode);
    // Chooses a zoom filter by its menu caption; a caption that names none leaves "None".
    void ChooseZoomFilter(const QString &name);
    // Stops the load, render or search that is running; the previous picture stays.
    void CancelWork();

    // What tests and the start-up code look at.
    bool Busy() const;
    bool FileLoaded() const { return m_document.has_value(); }
    const std::optional<DocumentInfo> &CurrentDocument() const { return m_document; }
    const RenderPlan &CurrentPlan() const { return m_plan; }
    PictureView *View() const { return m_view; }
    Settings &CurrentSettings() { return m_settings; }
    WriteParameters &Parameters() { return m_parameters; }
    // The size mode of the picture shown: "Use actual size" for an image opened by the Open
    // command, otherwise the "Size" setting.
    int EffectiveSizeMode() const;
    // How long the latest cancel took from the request to the window being told, in ms.
    double LastCancelMs() const { return m_lastCancelMs; }

    // Hidden mode ("/notbar"): no task bar entry.
    void SetHiddenMode(bool hidden);

signals:
    // An open, render, save or search ended, however it ended.
    void WorkFinished();
    // A new picture is in the view.
    void PictureShown();

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // One piece of work the Cancel button stops.
    enum class WorkKind { Open, Render, Zoom, Search };
    struct Work {
        int id = 0;
        WorkKind kind = WorkKind::Open;
        std::shared_ptr<std::atomic<bool>> cancel;
        QElapsedTimer cancelClock; // runs from the moment Cancel was asked for
    };
    // What only the worker thread touches.
    struct WorkerState;

    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    QAction *MakeAction(const char *objectName, const QString &text, std::optional<CommandPicture> picture,
                        const QString &themeName = {});
    void UpdateCommandStates();
    void UpdateRecentFilesMenu();
    void UpdateCaption();
    void UpdateSizeZoomStatus();
    void ShowPhase(const QString &text);
    void SetProgress(int percent);
    void ApplyBackground();

    Work &StartWork(WorkKind kind);
    bool IsCurrentWork(int id) const { return m_work && m_work->id == id; }
    void FinishWork(int id);
    void CancelledWork(int id);

    // Posts a job to the worker with a way back to this window's thread.
    template <typename Result>
    void Reply(Result &&deliver);

    RenderOptions CurrentRenderOptions(std::optional<int> sizeOverride) const;
    DocumentRenderRequest BaseRenderRequest(std::optional<int> sizeOverride) const;
    std::function<void(LoadPhase, int)> LoadProgressReporter(int workId);
    std::function<void(int)> RenderProgressReporter(int workId, QString phase);

    // Open, in its steps on the window's side.
    struct LoadNote;
    void Loaded(int workId, std::shared_ptr<LoadNote> note);
    void RenderOpened(int workId, std::shared_ptr<LoadNote> note);
    void ShowRendered(int workId, std::shared_ptr<LoadNote> note, const RenderOutcome &outcome, int generation);

    // Renders the open document again with the settings (after the options dialog).
    void RenderAgain();

    // Zooming a drawing by rendering it again: the view magnifies at once and the worker
    // catches up with a picture rendered at the view's scale.
    bool ZoomsByRendering() const;
    // Whether zooming by `factor` keeps the picture within its smallest and largest size.
    bool ZoomAllowed(double factor) const;
    void ZoomByRendering(double factor, std::optional<QPointF> anchor);
    void RequestViewRender();
    void ApplyViewRender(int workId, const RenderOutcome &outcome);
    void ViewChanged();
    void ViewClicked(QPointF viewPoint, Qt::MouseButton button);
    void ViewRectangle(QRectF content);
    void ViewWheel(QPointF viewPoint, double factor);
    void PointerMoved(QPointF content);

    bool RunOptionsDialog(const DocumentInfo *document, std::optional<int> &sizeOverride);
    void ShowNotice(const std::vector<std::string> &names);
    void ShowAbout();
    void OpenDocumentation();

    Settings &m_settings;
    WindowEnvironment m_environment;
    WriteParameters m_parameters;

    PictureView *m_view = nullptr;
    QLabel *m_sizePanel = nullptr;
    QLabel *m_zoomPanel = nullptr;
    QLabel *m_textPanel = nullptr;
    QProgressBar *m_progress = nullptr;
    QToolButton *m_cancelButton = nullptr;
    QToolButton *m_filterButton = nullptr;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_filterMenu = nullptr;
    QAction *m_recentSeparator = nullptr;
    QAction *m_exitAction = nullptr;
    std::map<QString, QAction *> m_actions; // by object name
    QActionGroup *m_modeGroup = nullptr;
    QActionGroup *m_filterGroup = nullptr;
    std::vector<QAction *> m_recentActions;

    // What the view shows.
    std::optional<DocumentInfo> m_document;
    std::optional<int> m_sizeOverride; // "Use actual size" for an image opened by the Open command
    RenderPlan m_plan;                 // of the whole picture in the view
    float m_aspectRatio = 1;           // of the latest render; the options dialog links width and height by it
    int m_documentGeneration = 0;      // counts commits on the worker; older renders are dropped

    std::optional<Work> m_work;
    int m_nextWorkId = 1;
    double m_lastCancelMs = 0;
    bool m_pendingViewRender = false;
    QTimer m_viewRenderTimer; // waits for the wheel and the scroll bars to rest
    std::vector<std::weak_ptr<std::atomic<bool>>> m_liveCancels;

    std::shared_ptr<WorkerState> m_state;
    std::unique_ptr<SerialWorker> m_worker; // last: its thread is joined before anything else goes
};

} // namespace corvane
