#pragma once

#include "codecs/write_parameters.h"

#include <QDialog>

#include <optional>
#include <string_view>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QSpinBox;

namespace corvane {

// The formats whose writers take parameters a user may want to set, one dialog each.
enum class FormatFamily { Jpeg, Tiff, Gif, Png, Bmp, Pcx, Jpeg2000 };

// The family of an extension (".jpg", any case), or nothing for formats without parameters.
std::optional<FormatFamily> FormatFamilyOf(std::string_view extension);

// The writer parameters of one format family. OK stores them into the parameters given; they
// are then used by every later save of that format, as the command line's format options are.
class FormatOptionsDialog : public QDialog {
    Q_OBJECT

public:
    FormatOptionsDialog(FormatFamily family, WriteParameters &parameters, QWidget *parent = nullptr);

    void accept() override;

private:
    void AddColourDepth();
    void UpdateStates();

    FormatFamily m_family;
    WriteParameters &m_parameters;
    WriteParameters m_edited;

    QComboBox *m_depthBox = nullptr;
    QComboBox *m_ditherBox = nullptr;
    QSpinBox *m_qualityEdit = nullptr;
    QSpinBox *m_smoothingEdit = nullptr;
    QComboBox *m_colourSpaceBox = nullptr;
    QComboBox *m_dctBox = nullptr;
    QCheckBox *m_huffmanCheck = nullptr;
    QCheckBox *m_progressiveCheck = nullptr;
    QComboBox *m_compressionBox = nullptr;
    QSpinBox *m_tiffQualityEdit = nullptr;
    QSpinBox *m_levelEdit = nullptr;
    QComboBox *m_filterBox = nullptr;
    QFormLayout *m_form = nullptr;
};

} // namespace corvane
