#pragma once

#include "app/settings.h"
#include "codecs/image_format.h"
#include "render/canvas.h"

#include <QDialog>
#include <QSize>

#include <filesystem>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace corvane {

// What the options dialog is told of the window and the open file.
struct OptionsContext {
    bool currentIsDrawing = false; // "Use actual size" is offered only for other files
    int sizeMode = 0;              // the size mode in force for the open file
    QSize viewSize{800, 600};      // the view's client size, shown for "Use program window"
    DeviceSize actualSize;         // "Use actual size": the header extents' corner, an image's size
    ImageResolution imageResolution; // shown while "Change" is off
    float aspectRatio = 1;         // links the width and height edits
    std::filesystem::path programFolder; // where language files are looked for
};

// The language files offered: "English.lng" first, then every other "*.lng" of the folder in
// the order of their names.
std::vector<std::string> LanguageFiles(const std::filesystem::path &folder);

// The options dialog: three tabs over the settings, applied when OK is pressed. The background
// colour is stored as soon as it is chosen, and the Entities Manager stores its switches when
// its own OK is pressed, as the user sees them take effect; everything else waits for OK.
class TOptionsForm : public QDialog {
    Q_OBJECT

public:
    TOptionsForm(Settings &settings, OptionsContext context, QWidget *parent = nullptr);

    // After OK: the size mode chosen (5 is "Use actual size", which the window keeps for the
    // open file only) and the aspect ratio of the width and height given.
    int ChosenSizeMode() const { return m_chosenSize; }
    float AspectRatio() const { return m_context.aspectRatio; }

    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *BuildCommonTab();
    QWidget *BuildDxfTab();
    QWidget *BuildLanguageTab();
    void ShowSettings();
    void ApplySizeRule();
    void ApplyResolutionRule();
    void WidthChanged(int width);
    void HeightChanged(int height);
    void ChooseBackground();
    void ShowBackground();
    void OpenEntitiesManager();

    Settings &m_settings;
    OptionsContext m_context;
    int m_chosenSize = 0;
    bool m_linking = false; // a change made by the width-height link does not set off the other

    QTabWidget *m_tabs = nullptr;
    QComboBox *m_sizeBox = nullptr;
    QSpinBox *m_widthEdit = nullptr;
    QSpinBox *m_heightEdit = nullptr;
    QCheckBox *m_aspectCheck = nullptr;
    QCheckBox *m_showCheck = nullptr;
    QCheckBox *m_changeCheck = nullptr;
    QSpinBox *m_dpixEdit = nullptr;
    QSpinBox *m_dpiyEdit = nullptr;
    QFrame *m_colourPanel = nullptr;
    QCheckBox *m_welcomeCheck = nullptr;
    QCheckBox *m_tipsCheck = nullptr;
    QRadioButton *m_blackWhiteRadio = nullptr;
    QRadioButton *m_colourRadio = nullptr;
    QComboBox *m_fontBox = nullptr;
    QComboBox *m_extentsBox = nullptr;
    QSpinBox *m_splineEdit = nullptr;
    QSpinBox *m_lineWeightEdit = nullptr;
    QRadioButton *m_userValueRadio = nullptr;
    QRadioButton *m_fromFileRadio = nullptr;
    QCheckBox *m_scaleCheck = nullptr;
    QDoubleSpinBox *m_scaleFactorEdit = nullptr;
    QCheckBox *m_noZoomCheck = nullptr;
    QCheckBox *m_antialiasCheck = nullptr;
    QComboBox *m_languageBox = nullptr;
};

} // namespace corvane
