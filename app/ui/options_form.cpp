/*
 * Runs the options dialog over Settings. The three tabs are built into member widgets,
 * ShowSettings fills them from the settings and the OptionsContext, and accept writes them back.
 * The size box and the width and height edits work together: ApplySizeRule enables the edits by
 * mode and loads values from the view, the open file or the settings, while WidthChanged and
 * HeightChanged keep the aspect ratio, with m_linking stopping the two from setting each other
 * off. The background colour is written into the settings as soon as it is chosen. LanguageFiles
 * supplies the entries of the third tab.
 */
#include "app/ui/options_form.h"

#include "app/ui/desktop_colours.h"
#include "app/ui/entity_form.h"
#include "common/text.h"
#include "render/view_transform.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace fs = std::filesystem;

namespace corvane {

namespace {

// Entries 0 to 4 are always present; index 5, "Use actual size", exists only when the open file is
// not a drawing, so this count is also that entry's index.
constexpr int kSizeEntryCount = 5; // without "Use actual size"

QSpinBox *MakeSpin(QWidget *parent, const char *name, int minimum, int maximum)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(minimum, maximum);
    // Held arrows speed up, which matters over ranges as wide as 65535.
    spin->setAccelerated(true);
    return spin;
}

QCheckBox *MakeCheck(QWidget *parent, const char *name, const QString &text)
{
    auto *check = new QCheckBox(text, parent);
    check->setObjectName(name);
    return check;
}

// The names of the installed fonts, read once: the font database is slow to ask on a system
// with many fonts.
const QStringList &FontFamilies()
{
    // A function-local static: it is filled on the first call and kept for the rest of the run, so
    // fonts installed later are not listed.
    static const QStringList families = QFontDatabase::families();
    return families;
}

} // namespace

std::vector<std::string> LanguageFiles(const fs::path &folder)
{
    // English.lng always comes first, whether or not the folder holds it.
    std::vector<std::string> names{"English.lng"};
    std::vector<std::string> found;
    std::error_code error;
    // Errors stop the walk quietly, so a missing or unreadable folder gives just English.lng;
    // increment(error) keeps the walk from throwing.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The extension is compared without case, so ".LNG" counts; English.lng is left out here
        // because it is already first, and that name check is case-sensitive.
        if (AsciiLower(it->path().extension().string()) == ".lng" && name != "English.lng" &&
            it->is_regular_file(error))
            found.push_back(name);
    }
    // std::string compares bytes, so upper-case names sort before lower-case ones.
    std::sort(found.begin(), found.end());
    names.insert(names.end(), found.begin(), found.end());
    return names;
}

TOptionsForm::TOptionsForm(Settings &settings, OptionsContext context, QWidget *parent)
    : QDialog(parent), m_settings(settings), m_context(std::move(context))
{
    setObjectName("OptionsForm");
    setWindowTitle("Options");
    setModal(true);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("PageControl1");
    // The tabs are built before ShowSettings runs, because it needs every widget they create.
    m_tabs->addTab(BuildCommonTab(), "&Common");
    m_tabs->addTab(BuildDxfTab(), "&DXF");
    m_tabs->addTab(BuildLanguageTab(), "&Language");
    m_tabs->setCurrentIndex(0);

    m_showCheck = MakeCheck(this, "ShowCheck", "S&how this window at file opening");

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OKButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelButton");
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &TOptionsForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TOptionsForm::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_showCheck);
    layout->addWidget(buttons);

    // Called last, because it reads and sets every widget made above.
    ShowSettings();
}

QWidget *TOptionsForm::BuildCommonTab()
{
    auto *page = new QWidget;
    page->setObjectName("TabSheet1");

    auto *sizeGroup = new QGroupBox(" Size ", page);
    sizeGroup->setObjectName("SizeGroup");
    m_sizeBox = new QComboBox(sizeGroup);
    m_sizeBox->setObjectName("SizeBox");
    // Wide enough for "Use width and height" whatever the style's padding.
    m_sizeBox->setMinimumContentsLength(20);
    // The box's width comes from the minimum contents length rather than from its items, which
    // change with the open file.
    m_sizeBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Both edits share one range; setValue clamps any value from the view, the file or the
    // settings that lies outside it.
    m_widthEdit = MakeSpin(sizeGroup, "WidthEdit", -10000, 10000);
    m_heightEdit = MakeSpin(sizeGroup, "HeightEdit", -10000, 10000);
    m_aspectCheck = MakeCheck(sizeGroup, "AspectCheck", "&Maintain aspect ratio");
    auto *sizeForm = new QFormLayout(sizeGroup);
    auto *sizeLabel = new QLabel("Si&ze:", sizeGroup);
    sizeLabel->setBuddy(m_sizeBox);
    sizeForm->addRow(sizeLabel, m_sizeBox);
    auto *widthLabel = new QLabel("&Width:", sizeGroup);
    widthLabel->setBuddy(m_widthEdit);
    sizeForm->addRow(widthLabel, m_widthEdit);
    auto *heightLabel = new QLabel("H&eight:", sizeGroup);
    heightLabel->setBuddy(m_heightEdit);
    sizeForm->addRow(heightLabel, m_heightEdit);
    sizeForm->addRow(m_aspectCheck);

    auto *resolutionGroup = new QGroupBox("Destination resolution", page);
    resolutionGroup->setObjectName("ResolutionGroup");
    m_changeCheck = MakeCheck(resolutionGroup, "ChangeCheck", "C&hange");
    // The resolution edits start at 1 dpi.
    m_dpixEdit = MakeSpin(resolutionGroup, "DpixEdit", 1, 65535);
    m_dpiyEdit = MakeSpin(resolutionGroup, "DpiyEdit", 1, 65535);
    m_dpixEdit->setSuffix(" dpi");
    m_dpiyEdit->setSuffix(" dpi");
    auto *resolutionForm = new QFormLayout(resolutionGroup);
    resolutionForm->addRow(m_changeCheck);
    auto *dpixLabel = new QLabel("Hori&zontal:", resolutionGroup);
    dpixLabel->setBuddy(m_dpixEdit);
    resolutionForm->addRow(dpixLabel, m_dpixEdit);
    auto *dpiyLabel = new QLabel("&Vertical:", resolutionGroup);
    dpiyLabel->setBuddy(m_dpiyEdit);
    resolutionForm->addRow(dpiyLabel, m_dpiyEdit);

    auto *backgroundButton = new QPushButton("&Background Color ...", page);
    backgroundButton->setObjectName("BgColorButton");
    m_colourPanel = new QFrame(page);
    m_colourPanel->setObjectName("BgColorPanel");
    m_colourPanel->setFrameShape(QFrame::Box);
    m_colourPanel->setMinimumSize(48, 24);
    m_colourPanel->setAutoFillBackground(true);
    m_colourPanel->setToolTip("Background colour of the view and of rendered drawings; click to change");
    // The filter lets a click on the panel reach eventFilter, which opens the colour chooser.
    m_colourPanel->installEventFilter(this);
    connect(backgroundButton, &QPushButton::clicked, this, &TOptionsForm::ChooseBackground);
    auto *backgroundRow = new QHBoxLayout;
    backgroundRow->addWidget(backgroundButton);
    backgroundRow->addWidget(m_colourPanel, 1);

    m_welcomeCheck = MakeCheck(page, "WelcomeCheck", "Show the &Welcome Screen");
    m_tipsCheck = MakeCheck(page, "TipsCheck", "Show &Tips");

    auto *colourModeGroup = new QGroupBox(" Color Mode ", page);
    colourModeGroup->setObjectName("ColorModeGroup");
    m_blackWhiteRadio = new QRadioButton("Blac&k-and-White", colourModeGroup);
    m_blackWhiteRadio->setObjectName("BlackWhiteRadio");
    m_colourRadio = new QRadioButton("Co&lor", colourModeGroup);
    m_colourRadio->setObjectName("ColorRadio");
    auto *colourModeLayout = new QVBoxLayout(colourModeGroup);
    colourModeLayout->addWidget(m_blackWhiteRadio);
    colourModeLayout->addWidget(m_colourRadio);

    auto *watermarkButton = new QPushButton("WaterM&ark ...", page);
    watermarkButton->setObjectName("WatermarkButton");
    // The watermark dialog comes with the watermark's own editor; until then the button says so.
    watermarkButton->setEnabled(false);
    watermarkButton->setToolTip("The watermark dialog is not available yet");

    auto *right = new QVBoxLayout;
    right->addLayout(backgroundRow);
    right->addWidget(colourModeGroup);
    right->addWidget(m_welcomeCheck);
    right->addWidget(m_tipsCheck);
    right->addWidget(watermarkButton);
    right->addStretch(1);

    auto *left = new QVBoxLayout;
    left->addWidget(sizeGroup);
    left->addWidget(resolutionGroup);
    left->addStretch(1);

    auto *layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);

    // ShowSettings blocks this box's signals while it refills it, then calls ApplySizeRule itself.
    connect(m_sizeBox, &QComboBox::currentIndexChanged, this, &TOptionsForm::ApplySizeRule);
    connect(m_widthEdit, &QSpinBox::valueChanged, this, &TOptionsForm::WidthChanged);
    connect(m_heightEdit, &QSpinBox::valueChanged, this, &TOptionsForm::HeightChanged);
    // clicked rather than toggled: it fires only on the user's click, and ShowSettings calls
    // ApplyResolutionRule itself after setChecked.
    connect(m_changeCheck, &QCheckBox::clicked, this, &TOptionsForm::ApplyResolutionRule);
    return page;
}

QWidget *TOptionsForm::BuildDxfTab()
{
    auto *page = new QWidget;
    page->setObjectName("TabSheet2");

    auto *textGroup = new QGroupBox(" Text ", page);
    textGroup->setObjectName("TextGroup");
    m_fontBox = new QComboBox(textGroup);
    m_fontBox->setObjectName("FontBox");
    // Uses the list FontFamilies caches on its first call.
    m_fontBox->addItems(FontFamilies());
    auto *textForm = new QFormLayout(textGroup);
    auto *fontLabel = new QLabel("&Font:", textGroup);
    fontLabel->setBuddy(m_fontBox);
    textForm->addRow(fontLabel, m_fontBox);

    m_extentsBox = new QComboBox(page);
    m_extentsBox->setObjectName("ExtentsBox");
    // The order matters: the index is what is stored as extents, clamped to 0..3 when shown.
    m_extentsBox->addItems({"From file header", "From entities data", "MAXimum value", "MINimum value"});
    m_splineEdit = MakeSpin(page, "SplineEdit", 1, 1000);
    auto *drawingForm = new QFormLayout;
    auto *extentsLabel = new QLabel("E&xtents:", page);
    extentsLabel->setBuddy(m_extentsBox);
    drawingForm->addRow(extentsLabel, m_extentsBox);
    auto *splineLabel = new QLabel("Se&gments in Spline curve:", page);
    splineLabel->setBuddy(m_splineEdit);
    drawingForm->addRow(splineLabel, m_splineEdit);

    auto *weightGroup = new QGroupBox("LineWeight ", page);
    weightGroup->setObjectName("LineWeightGroup");
    m_userValueRadio = new QRadioButton("&User value", weightGroup);
    m_userValueRadio->setObjectName("UserValueRadio");
    m_lineWeightEdit = MakeSpin(weightGroup, "LineWeightEdit", 0, 100);
    m_lineWeightEdit->setSuffix(" px");
    m_fromFileRadio = new QRadioButton("From the f&ile", weightGroup);
    m_fromFileRadio->setObjectName("FromFileRadio");
    m_scaleCheck = MakeCheck(weightGroup, "ScaleCheck", "A&ble to Scale");
    m_scaleFactorEdit = new QDoubleSpinBox(weightGroup);
    m_scaleFactorEdit->setObjectName("ScaleFactorEdit");
    m_scaleFactorEdit->setDecimals(3);
    // The lower bound is above zero, so a factor of zero cannot be entered.
    m_scaleFactorEdit->setRange(0.001, 1000);
    m_scaleFactorEdit->setSingleStep(0.1);
    auto *weightGrid = new QGridLayout(weightGroup);
    weightGrid->addWidget(m_userValueRadio, 0, 0);
    weightGrid->addWidget(m_lineWeightEdit, 0, 1);
    weightGrid->addWidget(m_fromFileRadio, 1, 0);
    weightGrid->addWidget(m_scaleCheck, 2, 0);
    auto *factorLabel = new QLabel("S&cale factor ", weightGroup);
    factorLabel->setBuddy(m_scaleFactorEdit);
    weightGrid->addWidget(factorLabel, 3, 0);
    weightGrid->addWidget(m_scaleFactorEdit, 3, 1);

    m_noZoomCheck = MakeCheck(page, "NoZoomCheck", "Size i&ncrease instead of zooming");
    m_antialiasCheck = MakeCheck(page, "AntialiasCheck", "An&tialias");
    m_antialiasCheck->setToolTip("Smooth lines, curves, fills and text");

    auto *entitiesButton = new QPushButton("&Entities Manager ...", page);
    entitiesButton->setObjectName("EntitiesButton");
    connect(entitiesButton, &QPushButton::clicked, this, &TOptionsForm::OpenEntitiesManager);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(textGroup);
    layout->addLayout(drawingForm);
    layout->addWidget(weightGroup);
    layout->addWidget(m_noZoomCheck);
    layout->addWidget(m_antialiasCheck);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(entitiesButton);
    buttonRow->addStretch(1);
    layout->addLayout(buttonRow);
    layout->addStretch(1);
    return page;
}

QWidget *TOptionsForm::BuildLanguageTab()
{
    auto *page = new QWidget;
    page->setObjectName("TabSheet3");
    m_languageBox = new QComboBox(page);
    m_languageBox->setObjectName("LanguageBox");
    // The folder is read each time the dialog is built.
    for (const std::string &name : LanguageFiles(m_context.programFolder))
        m_languageBox->addItem(QString::fromStdString(name));
    auto *form = new QFormLayout;
    auto *label = new QLabel("L&anguage file:", page);
    label->setBuddy(m_languageBox);
    form->addRow(label, m_languageBox);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

void TOptionsForm::ShowSettings()
{
    const OptionsSettings &o = m_settings.options;

    // The size box: "Use actual size" only while the open file is not a drawing.
    m_sizeBox->blockSignals(true);
    // With signals blocked, clearing and refilling the box does not run ApplySizeRule for each
    // passing index; it runs once below with the chosen index.
    m_sizeBox->clear();
    m_sizeBox->addItems({"Use program window", "Use width", "Use height", "Use width or height",
                         "Use width and height"});
    if (!m_context.currentIsDrawing)
        m_sizeBox->addItem("Use actual size");
    // The mode comes from the context, not the settings, so the open file's mode, including 5, is
    // shown. A mode out of range, such as 5 for a drawing with only five entries, falls back to 0.
    int size = m_context.sizeMode;
    if (size < 0 || size >= m_sizeBox->count())
        size = 0;
    m_sizeBox->setCurrentIndex(size);
    m_sizeBox->blockSignals(false);

    m_aspectCheck->setChecked(o.maintainAspectRatio);
    m_showCheck->setChecked(o.show);
    m_changeCheck->setChecked(o.changeRes);
    // The resolution edits take the stored dpi or the image's own, depending on the check;
    // ApplySizeRule then fills width and height.
    ApplyResolutionRule();
    // Called by hand because the box's signal was blocked while its index was set.
    ApplySizeRule();

    ShowBackground();
    m_welcomeCheck->setChecked(o.showWelcome);
    m_tipsCheck->setChecked(o.showTip);
    (o.colorMode == 0 ? m_blackWhiteRadio : m_colourRadio)->setChecked(true);

    // Stays -1 when no installed family matches, which leaves the box with no current item and
    // shows the placeholder below.
    int font = -1;
    const QString wanted = QString::fromStdString(o.fontName).toLower();
    for (int i = 0; i < m_fontBox->count(); ++i) {
        // The stored name and the installed families are compared without case.
        if (m_fontBox->itemText(i).toLower() == wanted) {
            font = i;
            break;
        }
    }
    m_fontBox->setCurrentIndex(font);
    // A face that is not installed is named, so the user sees why nothing is chosen.
    m_fontBox->setPlaceholderText(QString::fromStdString(o.fontName) + " (not installed)");

    // The clamp makes a stored value outside the four entries still select one.
    m_extentsBox->setCurrentIndex(std::clamp(o.extents, 0, 3));
    m_splineEdit->setValue(o.splineSegment);
    m_lineWeightEdit->setValue(o.lineWeight);
    (o.lineWeightSelect == 1 ? m_userValueRadio : m_fromFileRadio)->setChecked(true);
    m_scaleCheck->setChecked(o.lineWeightZoom);
    m_scaleFactorEdit->setValue(o.lineWeightScaleFactor);
    m_noZoomCheck->setChecked(o.noZoom);
    m_antialiasCheck->setChecked(o.antialias);
    // findText gives -1 for a language file no longer in the folder, which leaves no choice;
    // accept then keeps the old setting.
    m_languageBox->setCurrentIndex(m_languageBox->findText(QString::fromStdString(o.language)));
}

void TOptionsForm::ApplySizeRule()
{
    // Index to edits: 0 enables neither; 1 width; 2 height; 3 both; 4 and 5 both, plus the aspect
    // check.
    const int entry = m_sizeBox->currentIndex();
    const bool width = entry == 1 || entry >= 3;
    const bool height = entry >= 2;
    m_widthEdit->setEnabled(width);
    m_heightEdit->setEnabled(height);
    m_aspectCheck->setEnabled(entry >= 4);

    // The edits change together here; the link between them is for the user's typing.
    m_linking = true;
    // Mode 0 shows the view's size, mode 5 the file's own size, and every other mode the stored
    // width and height; disabled edits still show a value.
    if (entry == 0) {
        m_widthEdit->setValue(m_context.viewSize.width());
        m_heightEdit->setValue(m_context.viewSize.height());
    } else if (entry == kSizeEntryCount) {
        m_widthEdit->setValue(m_context.actualSize.width);
        m_heightEdit->setValue(m_context.actualSize.height);
    } else {
        m_widthEdit->setValue(m_settings.options.width);
        m_heightEdit->setValue(m_settings.options.height);
    }
    m_linking = false;
}

void TOptionsForm::ApplyResolutionRule()
{
    // With Change off, the edits are read-only and show the open image's resolution; with it on,
    // they show the stored values to edit.
    const bool change = m_changeCheck->isChecked();
    m_dpixEdit->setEnabled(change);
    m_dpiyEdit->setEnabled(change);
    if (change) {
        m_dpixEdit->setValue(m_settings.options.dpix);
        m_dpiyEdit->setValue(m_settings.options.dpiy);
    } else {
        // The image's resolution goes through DeviceRound before it is put into the integer edits.
        m_dpixEdit->setValue(DeviceRound(m_context.imageResolution.dpiX));
        m_dpiyEdit->setValue(DeviceRound(m_context.imageResolution.dpiY));
    }
}

void TOptionsForm::WidthChanged(int width)
{
    // Skipped while code is setting the values, while the link is off or disabled (modes below 4),
    // and when the ratio is zero, which guards the division. For example, ratio 1.5 and width 300
    // give height 200.
    if (m_linking || !m_aspectCheck->isChecked() || !m_aspectCheck->isEnabled() || m_context.aspectRatio == 0)
        return;
    // m_linking makes the HeightChanged this sets off return at once, so the two edits do not
    // chase each other.
    m_linking = true;
    m_heightEdit->setValue(DeviceRound(width / m_context.aspectRatio));
    m_linking = false;
}

void TOptionsForm::HeightChanged(int height)
{
    if (m_linking || !m_aspectCheck->isChecked() || !m_aspectCheck->isEnabled())
        return;
    m_linking = true;
    // Width from height, for example 200 × 1.5 = 300.
    m_widthEdit->setValue(DeviceRound(height * m_context.aspectRatio));
    m_linking = false;
}

void TOptionsForm::ShowBackground()
{
    QPalette palette = m_colourPanel->palette();
    // The stored colour is read against the dialog's palette; the panel's Window role is what
    // autoFillBackground paints.
    palette.setColor(QPalette::Window, ColourOfSetting(m_settings.main.bgColor, this->palette()));
    m_colourPanel->setPalette(palette);
}

void TOptionsForm::ChooseBackground()
{
    const QColor start = ColourOfSetting(m_settings.main.bgColor, palette());
    // An invalid colour comes back when the chooser is cancelled, and the setting is then left
    // unchanged.
    const QColor chosen = QColorDialog::getColor(start, this, "Background Color");
    if (!chosen.isValid())
        return;
    // Stored at once: the choice stays even when the options dialog is then cancelled.
    m_settings.main.bgColor = SettingOfColour(chosen);
    ShowBackground();
}

bool TOptionsForm::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the colour panel chooses the colour as the button does.
    if (watched == m_colourPanel && event->type() == QEvent::MouseButtonRelease) {
        ChooseBackground();
        // Returning true consumes the release; every other event goes on to the base filter.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TOptionsForm::OpenEntitiesManager()
{
    // Modal on top of this dialog; exec returns when it closes, and its result is not looked at.
    TFormEntity entities(m_settings.options, this);
    entities.exec();
}

void TOptionsForm::accept()
{
    OptionsSettings &o = m_settings.options;
    o.show = m_showCheck->isChecked();
    // Kept for ChosenSizeMode even when it is 5, which the setting below does not take.
    m_chosenSize = m_sizeBox->currentIndex();
    // "Use actual size" belongs to the open file; the setting keeps the mode drawings use.
    if (m_chosenSize != kSizeEntryCount)
        o.size = m_chosenSize;
    o.width = m_widthEdit->value();
    o.height = m_heightEdit->value();
    // The ratio is recomputed from the edits, so 800 by 600 gives 1.333. A zero height keeps the
    // earlier ratio, and a zero result, as from width 0, becomes 1, so AspectRatio is never 0
    // after OK.
    if (o.height != 0)
        m_context.aspectRatio = float(double(o.width) / o.height);
    if (m_context.aspectRatio == 0)
        m_context.aspectRatio = 1;
    o.maintainAspectRatio = m_aspectCheck->isChecked();
    o.changeRes = m_changeCheck->isChecked();
    // While Change is off, the stored dpi stays as it was, because the edits then show the image's
    // own resolution.
    if (o.changeRes) {
        o.dpix = m_dpixEdit->value();
        o.dpiy = m_dpiyEdit->value();
    }
    o.showWelcome = m_welcomeCheck->isChecked();
    o.showTip = m_tipsCheck->isChecked();
    // 1 for colour and 0 for black and white, the same encoding ShowSettings reads.
    o.colorMode = m_colourRadio->isChecked() ? 1 : 0;
    // A font or language that is not installed leaves the box without a choice; the setting
    // then stays as it was.
    if (m_fontBox->currentIndex() >= 0)
        o.fontName = m_fontBox->currentText().toStdString();
    o.extents = m_extentsBox->currentIndex();
    o.splineSegment = m_splineEdit->value();
    o.lineWeight = m_lineWeightEdit->value();
    // 1 for the user value and 0 for from the file, matching ShowSettings.
    o.lineWeightSelect = m_userValueRadio->isChecked() ? 1 : 0;
    o.lineWeightZoom = m_scaleCheck->isChecked();
    o.lineWeightScaleFactor = m_scaleFactorEdit->value();
    o.noZoom = m_noZoomCheck->isChecked();
    o.antialias = m_antialiasCheck->isChecked();
    if (m_languageBox->currentIndex() >= 0)
        o.language = m_languageBox->currentText().toStdString();
    // The base accept comes last, so the settings are written before exec returns Accepted.
    QDialog::accept();
}

} // namespace corvane
