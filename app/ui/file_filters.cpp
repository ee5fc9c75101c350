/*
 * Holds the open and save dialogs' type lists as constant tables and derives from them the Qt
 * filter texts, the extension of a save entry and the entry for an extension. Patterns are split
 * on ';' by SplitPatterns. The first open entry also decides whether a dropped file is a picture,
 * and it is the pattern handed to the folder scan for a dropped folder.
 */
#include "app/ui/file_filters.h"

#include "app/input_scan.h"
#include "common/text.h"

#include <algorithm>
#include <array>

namespace fs = std::filesystem;

namespace corvane {

namespace {

// ".mrw" is listed twice among the camera formats, as the program always listed it; a pattern
// that repeats matches nothing more.
constexpr FileFilterEntry kOpenEntries[] = {
    {"All graphics",
     "*.dxf;*.tif;*.tiff;*.gif;*.fax;*.g3n;*.g3f;*.jpg;*.jpeg;*.jpe;*.pcx;*.bmp;*.dib;*.rle;*.ico;*.cur;*.png;"
     "*.wmf;*.emf;*.tga;*.targa;*.vda;*.icb;*.vst;*.pix;*.pxm;*.ppm;*.pgm;*.pbm;*.jp2;*.j2k;*.jpc;*.j2c;*.avi;"
     "*.wbmp;*.dcx;*.crw;*.cr2;*.nef;*.raw;*.pef;*.raf;*.x3f;*.bay;*.orf;*.mrw;*.srf;*.mrw"},
    {"Drawing Interchange Format (DXF)", "*.dxf"},
    {"TIFF Bitmap (TIF;TIFF;FAX;G3N;G3F)", "*.tif;*.tiff;*.fax;*.g3n;*.g3f"},
    {"JPEG Bitmap (JPG;JPEG;JPE)", "*.jpg;*.jpeg;*.jpe"},
    {"PaintBrush (PCX)", "*.pcx"},
    {"Windows Bitmap (BMP;DIB;RLE)", "*.bmp;*.dib;*.rle"},
    {"CompuServe Bitmap (GIF)", "*.gif"},
    {"Windows Icon (ICO)", "*.ico"},
    {"Windows Cursor (CUR)", "*.cur"},
    {"Portable Network Graphics (PNG)", "*.png"},
    {"Windows Metafile (WMF)", "*.wmf"},
    {"Enhanced Windows Metafile (EMF)", "*.emf"},
    {"Targa Bitmap (TGA;TARGA;VDA;ICB;VST;PIX)", "*.tga;*.targa;*.vda;*.icb;*.vst;*.pix"},
    {"Portable Pixmap, GreyMap, BitMap (PXM;PPM;PGM;PBM)", "*.pxm;*.ppm;*.pgm;*.pbm"},
    {"Wireless Bitmap (WBMP)", "*.wbmp"},
    {"JPEG2000 (JP2)", "*.jp2"},
    {"JPEG2000 Code Stream (J2K;JPC;J2C)", "*.j2k;*.jpc;*.j2c"},
    {"Multipage PCX (DCX)", "*.dcx"},
    {"Camera RAW (CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;MRW;SRF;MRW)",
     "*.crw;*.cr2;*.nef;*.raw;*.pef;*.raf;*.x3f;*.bay;*.orf;*.mrw;*.srf;*.mrw"},
};

// The last entry is ours: the drawing as scalable vectors for the web.
constexpr FileFilterEntry kSaveEntries[] = {
    {"JPEG Bitmap (JPG)", "*.jpg"},
    {"TIFF Bitmap (TIF)", "*.tif"},
    {"PaintBrush (PCX)", "*.pcx"},
    {"Portable Network Graphics (PNG)", "*.png"},
    {"Windows Bitmap (BMP)", "*.bmp"},
    {"OS/2 Bitmap (BMP)", "*.bmp"},
    {"Targa Bitmap (TGA)", "*.tga"},
    {"CompuServe Bitmap (GIF)", "*.gif"},
    {"Portable PixMap (PXM)", "*.pxm"},
    {"Portable PixMap (PPM)", "*.ppm"},
    {"Portable GreyMap (PGM)", "*.pgm"},
    {"Portable Bitmap (PBM)", "*.pbm"},
    {"JPEG2000 (JP2)", "*.jp2"},
    {"JPEG2000 Code Stream (J2K)", "*.j2k"},
    {"Windows Metafile (WMF)", "*.wmf"},
    {"Enhanced Windows Metafile (EMF)", "*.emf"},
    {"Adobe PDF (PDF)", "*.pdf"},
    {"PostScript Level 2 (PS)", "*.ps"},
    {"Wireless Bitmap (WBMP)", "*.wbmp"},
    {"Multipage PCX (DCX)", "*.dcx"},
    {"Windows Icon (ICO)", "*.ico"},
    {"Scalable Vector Graphics (SVG)", "*.svg"},
};

// Splits on ';' and drops empty pieces, so "*.a;;*.b;" gives "*.a" and "*.b" and an empty string
// gives nothing. The views point into the input, which must outlive them.
std::vector<std::string_view> SplitPatterns(std::string_view patterns)
{
    std::vector<std::string_view> result;
    for (size_t start = 0; start <= patterns.size();) {
        size_t end = patterns.find(';', start);
        if (end == std::string_view::npos)
            end = patterns.size();
        if (end > start)
            result.push_back(patterns.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

} // namespace

// The tables are static, so the spans stay valid for the whole program.
std::span<const FileFilterEntry> OpenFilterEntries() { return kOpenEntries; }

std::span<const FileFilterEntry> SaveFilterEntries() { return kSaveEntries; }

std::optional<std::string> SaveEntryExtension(int number)
{
    // Entry numbers run from 1 to 22; 0, negatives and anything past the table give nothing.
    if (number < 1 || number > static_cast<int>(std::size(kSaveEntries)))
        return std::nullopt;
    // "*.jpg" without its star.
    return std::string(kSaveEntries[number - 1].patterns.substr(1));
}

int SaveEntryForExtension(std::string_view extension, int preferred)
{
    // Lowered so ".BMP" matches the table's lower-case patterns; the extension must carry its dot.
    const std::string wanted = AsciiLower(extension);
    // Two entries share ".bmp". With preferred 6 (OS/2), ".bmp" keeps 6; with preferred 3, the
    // loop below picks 5, the first ".bmp".
    if (const auto own = SaveEntryExtension(preferred); own && *own == wanted)
        return preferred;
    for (size_t i = 0; i < std::size(kSaveEntries); ++i) {
        if (kSaveEntries[i].patterns.substr(1) == wanted)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

std::string NameFilterText(const FileFilterEntry &entry)
{
    std::string text(entry.caption);
    text += " (";
    // "JPEG Bitmap (JPG;JPEG;JPE)" with "*.jpg;*.jpeg;*.jpe" becomes "... (*.jpg *.jpeg *.jpe)".
    // No space goes before the first pattern, because the text then still ends in '('.
    for (const std::string_view pattern : SplitPatterns(entry.patterns)) {
        if (text.back() != '(')
            text += ' ';
        text += pattern;
    }
    text += ')';
    return text;
}

bool MatchesAllGraphics(std::string_view fileName)
{
    // Split afresh on every call; the first pattern that MatchesMask accepts ends the search.
    const std::vector<std::string_view> patterns = SplitPatterns(kOpenEntries[0].patterns);
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](std::string_view pattern) { return MatchesMask(fileName, pattern); });
}

std::optional<fs::path> FindDroppedPicture(const std::vector<fs::path> &names)
{
    for (const fs::path &name : names) {
        std::error_code error;
        // symlink_status does not follow a link, so a link is seen as a link here. A name that
        // cannot be examined, such as one that no longer exists, is skipped.
        const fs::file_status status = fs::symlink_status(name, error);
        if (error)
            continue;
        if (fs::is_directory(status)) {
            // The folder scan sorts by path and does not follow links to folders.
            const PatternScan scan = ScanPattern((name / std::string(kOpenEntries[0].patterns)).string());
            if (!scan.files.empty())
                return scan.files.front();
            continue;
        }
        // A dropped link to a folder is not searched either; a link to a file is opened.
        if (fs::is_symlink(status) && fs::is_directory(name, error))
            continue;
        if (MatchesAllGraphics(name.filename().string()))
            return name;
    }
    return std::nullopt;
}

} // namespace corvane
