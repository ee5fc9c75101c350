/*
 * Builds a modal options dialog for one save format family, showing only that family's fields. The
 * constructor copies the caller's WriteParameters into m_edited and fills each control from the
 * copy. accept reads the controls back into m_edited and then assigns the whole copy to the
 * caller's parameters, so Cancel leaves them as they were. Each combo box is filled so that an
 * item's index equals the value of its enum, which lets both directions convert with a plain cast.
 * FormatFamilyOf maps a file extension to the family whose dialog applies.
 */
#include "app/ui/format_options_dialog.h"

#include "common/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace corvane {

namespace {

// The window title for a family; a value outside the enumerators falls back to "Options".
const char *FamilyTitle(FormatFamily family)
{
    switch (family) {
    case FormatFamily::Jpeg:
        return "JPEG Options";
    case FormatFamily::Tiff:
        return "TIFF Options";
    case FormatFamily::Gif:
        return "GIF Options";
    case FormatFamily::Png:
        return "PNG Options";
    case FormatFamily::Bmp:
        return "BMP Options";
    case FormatFamily::Pcx:
        return "PCX Options";
    case FormatFamily::Jpeg2000:
        return "JPEG 2000 Options";
    }
    return "Options";
}

QComboBox *MakeBox(QWidget *parent, const char *name, const QStringList &items, int current)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    box->setCurrentIndex(current);
    return box;
}

QSpinBox *MakeSpin(QWidget *parent, const char *name, int minimum, int maximum, int value)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    return spin;
}

// The four TIFF compressions that store one bit per pixel, for which the colour depth is locked.
bool IsFaxCompression(TiffCompression compression)
{
    return compression == TiffCompression::Ccitt1D || compression == TiffCompression::Group3Fax1D ||
           compression == TiffCompression::Group3Fax2D || compression == TiffCompression::Group4Fax;
}

} // namespace

std::optional<FormatFamily> FormatFamilyOf(std::string_view extension)
{
    // Case is ignored, so ".TIFF" finds Tiff. ".dcx" shares the PCX dialog and ".jif" the JPEG
    // one; extensions without a dialog, such as ".wmf" or ".svg", give nothing.
    const std::string e = AsciiLower(extension);
    if (e == ".jpg" || e == ".jpeg" || e == ".jpe" || e == ".jif")
        return FormatFamily::Jpeg;
    if (e == ".tif" || e == ".tiff")
        return FormatFamily::Tiff;
    if (e == ".gif")
        return FormatFamily::Gif;
    if (e == ".png")
        return FormatFamily::Png;
    if (e == ".bmp")
        return FormatFamily::Bmp;
    if (e == ".pcx" || e == ".dcx")
        return FormatFamily::Pcx;
    if (e == ".jp2" || e == ".j2k" || e == ".jpc" || e == ".j2c")
        return FormatFamily::Jpeg2000;
    return std::nullopt;
}

FormatOptionsDialog::FormatOptionsDialog(FormatFamily family, WriteParameters &parameters, QWidget *parent)
    : QDialog(parent), m_family(family), m_parameters(parameters), m_edited(parameters)
{
    setObjectName("FormatOptionsDialog");
    setWindowTitle(FamilyTitle(family));
    setModal(true);
    m_form = new QFormLayout;

    // Adds a row whose label is the buddy of its field, so the label's mnemonic moves focus to the
    // field.
    auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        m_form->addRow(l, buddy);
    };

    switch (family) {
    case FormatFamily::Jpeg:
        m_qualityEdit = MakeSpin(this, "JpegQualityEdit", 1, 100, m_edited.jpegQuality);
        label("&Quality (1 to 100):", m_qualityEdit);
        m_smoothingEdit = MakeSpin(this, "JpegSmoothingEdit", 0, 100, m_edited.jpegSmoothing);
        label("&Smoothing (0 to 100):", m_smoothingEdit);
        // The item order must follow JpegColourSpace, since the index is cast to and from it.
        m_colourSpaceBox = MakeBox(this, "JpegColourSpaceBox", {"RGB", "Grey", "YCbCr", "CMYK", "YCbCrK"},
                                   int(m_edited.jpegColourSpace));
        label("&Colour space:", m_colourSpaceBox);
        m_dctBox = MakeBox(this, "JpegDctBox", {"Integer", "Fast integer", "Floating point"}, int(m_edited.jpegDctMethod));
        label("&DCT method:", m_dctBox);
        m_huffmanCheck = new QCheckBox("&Optimal Huffman tables", this);
        m_huffmanCheck->setObjectName("JpegHuffmanCheck");
        m_huffmanCheck->setChecked(m_edited.jpegOptimalHuffman);
        m_form->addRow(m_huffmanCheck);
        m_progressiveCheck = new QCheckBox("&Progressive", this);
        m_progressiveCheck->setObjectName("JpegProgressiveCheck");
        m_progressiveCheck->setChecked(m_edited.jpegProgressive);
        m_form->addRow(m_progressiveCheck);
        break;
    case FormatFamily::Tiff:
        // Index i is TiffCompression(i), so "Group 4 fax" is 4 and "LZW" is 5. UpdateStates and
        // accept rely on this order.
        m_compressionBox = MakeBox(this, "TiffCompressionBox",
                                   {"None", "CCITT 1D", "Group 3 fax 1D", "Group 3 fax 2D", "Group 4 fax", "LZW", "JPEG",
                                    "PackBits", "Deflate"},
                                   int(m_edited.tiffCompression));
        label("&Compression:", m_compressionBox);
        m_tiffQualityEdit = MakeSpin(this, "TiffJpegQualityEdit", 1, 100, m_edited.tiffJpegQuality);
        label("JPEG &quality:", m_tiffQualityEdit);
        AddColourDepth();
        // Recomputes which fields are enabled each time the compression changes.
        connect(m_compressionBox, &QComboBox::currentIndexChanged, this, &FormatOptionsDialog::UpdateStates);
        break;
    case FormatFamily::Gif:
    case FormatFamily::Bmp:
    case FormatFamily::Pcx:
        // GIF gets only the colour depth and dithering; BMP and PCX first add a None/RLE
        // compression box.
        if (family == FormatFamily::Bmp) {
            m_compressionBox = MakeBox(this, "BmpCompressionBox", {"None", "RLE"}, int(m_edited.bmpCompression));
            label("&Compression:", m_compressionBox);
        } else if (family == FormatFamily::Pcx) {
            m_compressionBox = MakeBox(this, "PcxCompressionBox", {"None", "RLE"}, int(m_edited.pcxCompression));
            label("&Compression:", m_compressionBox);
        }
        AddColourDepth();
        break;
    case FormatFamily::Png:
        // -1 lets the writer choose.
        m_levelEdit = MakeSpin(this, "PngLevelEdit", -1, 9, m_edited.pngCompressionLevel);
        m_levelEdit->setSpecialValueText("Automatic");
        label("&Compression level:", m_levelEdit);
        m_filterBox = MakeBox(this, "PngFilterBox", {"Automatic", "None", "Sub", "Up", "Average", "Paeth", "Adaptive"},
                              int(m_edited.pngFilter));
        label("&Row filter:", m_filterBox);
        AddColourDepth();
        break;
    case FormatFamily::Jpeg2000:
        // JPEG 2000 reuses m_qualityEdit, which accept reads in this family's case.
        m_qualityEdit = MakeSpin(this, "Jpeg2000QualityEdit", 1, 100, m_edited.jpeg2000Quality);
        label("&Quality (100 is lossless):", m_qualityEdit);
        break;
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OKButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &FormatOptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FormatOptionsDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(m_form);
    layout->addWidget(buttons);
    // Run once so the TIFF fields start enabled or disabled to match the compression already
    // chosen.
    UpdateStates();
}

// Only the families that call this have m_depthBox and m_ditherBox, which accept checks before
// reading them.
void FormatOptionsDialog::AddColourDepth()
{
    // In the order of ColourDepth.
    const QStringList depths{"As the picture", "Black and white (1 bit)", "16 colours (4 bits)", "256 colours (8 bits)",
                             "True colour (24 bits)"};
    m_depthBox = MakeBox(this, "ColourDepthBox", depths, int(m_edited.colourDepth));
    auto *depthLabel = new QLabel("Colour &depth:", this);
    depthLabel->setBuddy(m_depthBox);
    m_form->addRow(depthLabel, m_depthBox);
    m_ditherBox = MakeBox(this, "DitheringBox", {"None", "Floyd-Steinberg"}, int(m_edited.dithering));
    auto *ditherLabel = new QLabel("Di&thering:", this);
    ditherLabel->setBuddy(m_ditherBox);
    m_form->addRow(ditherLabel, m_ditherBox);
}

void FormatOptionsDialog::UpdateStates()
{
    // Only TIFF has fields that depend on another field, and only TIFF builds m_tiffQualityEdit.
    if (m_family != FormatFamily::Tiff)
        return;
    const auto compression = TiffCompression(m_compressionBox->currentIndex());
    // The quality applies only to JPEG compression inside TIFF. With "LZW" the field is greyed
    // out, but accept still saves its value.
    m_tiffQualityEdit->setEnabled(compression == TiffCompression::Jpeg);
    // The fax compressions hold one bit per pixel and nothing else.
    m_depthBox->setEnabled(!IsFaxCompression(compression));
}

void FormatOptionsDialog::accept()
{
    // Each case reads only the controls its own family built; GIF has none apart from the depth
    // and dithering boxes.
    WriteParameters &p = m_edited;
    switch (m_family) {
    case FormatFamily::Jpeg:
        p.jpegQuality = m_qualityEdit->value();
        p.jpegSmoothing = m_smoothingEdit->value();
        p.jpegColourSpace = JpegColourSpace(m_colourSpaceBox->currentIndex());
        p.jpegDctMethod = JpegDctMethod(m_dctBox->currentIndex());
        p.jpegOptimalHuffman = m_huffmanCheck->isChecked();
        p.jpegProgressive = m_progressiveCheck->isChecked();
        break;
    case FormatFamily::Tiff:
        p.tiffCompression = TiffCompression(m_compressionBox->currentIndex());
        p.tiffJpegQuality = m_tiffQualityEdit->value();
        break;
    case FormatFamily::Bmp:
        p.bmpCompression = BmpCompression(m_compressionBox->currentIndex());
        break;
    case FormatFamily::Pcx:
        p.pcxCompression = PcxCompression(m_compressionBox->currentIndex());
        break;
    case FormatFamily::Png:
        p.pngCompressionLevel = m_levelEdit->value();
        p.pngFilter = PngFilter(m_filterBox->currentIndex());
        break;
    case FormatFamily::Jpeg2000:
        p.jpeg2000Quality = m_qualityEdit->value();
        break;
    case FormatFamily::Gif:
        break;
    }
    // Depth and dithering exist only for TIFF, GIF, BMP, PCX and PNG; JPEG and JPEG 2000 keep the
    // values they came with.
    if (m_depthBox) {
        p.colourDepth = ColourDepth(m_depthBox->currentIndex());
        p.dithering = Dithering(m_ditherBox->currentIndex());
    }
    // With Group 4 the depth box is disabled, so whatever it shows, the depth saved is bilevel.
    if (m_family == FormatFamily::Tiff && p.tiffCompression == TiffCompression::Group4Fax)
        p.colourDepth = ColourDepth::Bilevel;
    // Copied back as a whole only on OK; reject never touches the caller's parameters.
    m_parameters = p;
    QDialog::accept();
}

} // namespace corvane
