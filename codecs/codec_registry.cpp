/*
 * Holds one static instance of each codec and a fixed list of pointers to them, whose order is the
 * lookup priority. Extension lookup, content sniffing and the formats table all walk that list
 * from the start, and the first match wins. FindReaderFor combines the two lookups, and
 * FormatTableText lays the rows out as text columns.
 */
#include "codecs/codec_registry.h"

#include "codecs/bmp_codec.h"
#include "codecs/camera_raw_codec.h"
#include "codecs/dcx_codec.h"
#include "codecs/gif_codec.h"
#include "codecs/icon_codec.h"
#include "codecs/jpeg2000_codec.h"
#include "codecs/jpeg_codec.h"
#include "codecs/pcx_codec.h"
#include "codecs/pdf_writer.h"
#include "codecs/png_codec.h"
#include "codecs/pnm_codec.h"
#include "codecs/postscript_writer.h"
#include "codecs/tga_codec.h"
#include "codecs/tiff_codec.h"
#include "codecs/wbmp_codec.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace corvane {

namespace {

// One instance of each codec; a new format adds its unit and one row here.
const JpegCodec Jpeg;
const TiffCodec Tiff;
const PngCodec Png;
const PcxCodec Pcx;
const BmpCodec Bmp;
// Targa files and wireless bitmaps have no signature: their content tests accept only headers
// whose every field is one the format allows, which no other format's first bytes are.
const TgaCodec Tga;
const GifCodec Gif;
const PxmCodec Pxm;
const PpmCodec Ppm;
const PgmCodec Pgm;
const PbmCodec Pbm;
const Jpeg2000Codec Jp2(Jpeg2000Codec::Container::Jp2);
const Jpeg2000Codec J2k(Jpeg2000Codec::Container::CodeStream);
const PdfWriter Pdf;
const PostScriptWriter PostScript;
const WbmpCodec Wbmp;
const DcxCodec Dcx;
const IconCodec Ico(IconKind::Icon);
const IconCodec Cur(IconKind::Cursor);
const CameraRawCodec CameraRaw;

// Order matters: FindCodecByContent returns the first reader whose Sniff accepts, so a codec with
// broad signatures must follow any that should claim the same bytes. An extension listed by two
// codecs goes to the earlier one.
const std::array Codecs = {
    static_cast<const ImageCodec *>(&Jpeg),
    static_cast<const ImageCodec *>(&Tiff),
    static_cast<const ImageCodec *>(&Pcx),
    static_cast<const ImageCodec *>(&Png),
    static_cast<const ImageCodec *>(&Bmp),
    static_cast<const ImageCodec *>(&Tga),
    static_cast<const ImageCodec *>(&Gif),
    static_cast<const ImageCodec *>(&Pxm),
    static_cast<const ImageCodec *>(&Ppm),
    static_cast<const ImageCodec *>(&Pgm),
    static_cast<const ImageCodec *>(&Pbm),
    static_cast<const ImageCodec *>(&Jp2),
    static_cast<const ImageCodec *>(&J2k),
    static_cast<const ImageCodec *>(&Pdf),
    static_cast<const ImageCodec *>(&PostScript),
    static_cast<const ImageCodec *>(&Wbmp),
    static_cast<const ImageCodec *>(&Dcx),
    static_cast<const ImageCodec *>(&Ico),
    static_cast<const ImageCodec *>(&Cur),
    // Last: its signatures include TIFF's, which the TIFF codec should claim first.
    static_cast<const ImageCodec *>(&CameraRaw),
};

// The cast through unsigned char keeps tolower defined for bytes above 127.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

} // namespace

std::span<const ImageCodec *const> ImageCodecs() { return Codecs; }

const ImageCodec *FindCodecByExtension(std::string_view extension)
{
    // path.extension() includes the dot, so it is dropped here. The lowered text is then compared
    // exactly, so a codec's extensions must be listed in lower case to be found.
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    const std::string lower = Lower(extension);
    for (const ImageCodec *codec : Codecs) {
        const auto names = codec->Extensions();
        if (std::find(names.begin(), names.end(), lower) != names.end())
            return codec;
    }
    return nullptr;
}

const ImageCodec *FindCodecByContent(std::span<const std::uint8_t> header)
{
    for (const ImageCodec *codec : Codecs) {
        // Codecs that cannot read are skipped, even when their Sniff would accept.
        if (codec->Abilities().Has(CodecAbility::Read) && codec->Sniff(header))
            return codec;
    }
    return nullptr;
}

const ImageCodec *FindReaderFor(const std::filesystem::path &path, std::span<const std::uint8_t> header)
{
    const ImageCodec *byExtension = FindCodecByExtension(path.extension().string());
    if (byExtension && !byExtension->Abilities().Has(CodecAbility::Read))
        byExtension = nullptr;
    // The extension wins only when its own codec's Sniff agrees; a .nef starting with "II*" is
    // accepted here by the camera codec before the TIFF codec's content match is tried.
    if (byExtension && byExtension->Sniff(header))
        return byExtension;
    if (const ImageCodec *byContent = FindCodecByContent(header))
        return byContent;
    // With no content match, the extension's reader is still returned so its Read can report what
    // is wrong.
    return byExtension;
}

std::vector<FormatRow> FormatRows()
{
    std::vector<FormatRow> rows;
    for (const ImageCodec *codec : Codecs) {
        const CodecAbilities abilities = codec->Abilities();
        FormatRow row;
        row.name = std::string(codec->Name());
        row.read = abilities.Has(CodecAbility::Read);
        row.write = abilities.Has(CodecAbility::Write);
        row.pages = abilities.Has(CodecAbility::ReadPages) || abilities.Has(CodecAbility::AppendPage);
        for (std::string_view extension : codec->Extensions())
            row.extensions.emplace_back(extension);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string FormatTableText()
{
    const std::vector<FormatRow> rows = FormatRows();
    // The width starts at 6, the length of the "format" heading.
    size_t nameWidth = 6;
    for (const FormatRow &row : rows)
        nameWidth = std::max(nameWidth, row.name.size());
    // Short text is padded with spaces; longer text stays whole.
    auto pad = [](std::string text, size_t width) {
        text.resize(std::max(width, text.size()), ' ');
        return text;
    };
    std::string text = pad("format", nameWidth) + "  read  write  pages  extensions\n";
    for (const FormatRow &row : rows) {
        text += pad(row.name, nameWidth);
        // The read cell is 6 characters wide, like "  read"; the write and pages cells are 7, like
        // "  write" and "  pages".
        text += row.read ? "  yes " : "  no  ";
        text += row.write ? "  yes  " : "  no   ";
        text += row.pages ? "  yes  " : "  no   ";
        text.pop_back(); // the extensions column starts two spaces on
        // Extensions are joined with ", ". A codec with no extensions ends its line after the
        // pages cell.
        for (size_t i = 0; i < row.extensions.size(); ++i) {
            text += i == 0 ? "  " : ", ";
            text += row.extensions[i];
        }
        text += '\n';
    }
    return text;
}

} // namespace corvane
