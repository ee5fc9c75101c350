#include "codecs/codec_registry.h"

#include "codecs/bmp_codec.h"
#include "codecs/dcx_codec.h"
#include "codecs/icon_codec.h"
#include "codecs/pcx_codec.h"
#include "codecs/png_codec.h"
#include "codecs/pnm_codec.h"
#include "codecs/tga_codec.h"
#include "codecs/wbmp_codec.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace corvane {

namespace {

// One instance of each codec; a new format adds its unit and one row here.
const PngCodec Png;
const PcxCodec Pcx;
const BmpCodec Bmp;
const PxmCodec Pxm;
const PpmCodec Ppm;
const PgmCodec Pgm;
const PbmCodec Pbm;
const DcxCodec Dcx;
const IconCodec Ico(IconKind::Icon);
const IconCodec Cur(IconKind::Cursor);
// Targa and wireless bitmaps have no signature; their content tests are guesses, so they come
// last, after every format that can be recognised for certain.
const TgaCodec Tga;
const WbmpCodec Wbmp;

const std::array<const ImageCodec *, 12> Codecs = {
    &Png, &Pcx, &Bmp, &Pxm, &Ppm, &Pgm, &Pbm, &Dcx, &Ico, &Cur, &Tga, &Wbmp,
};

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
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    const std::string lower = Lower(extension);
    for (const ImageCodec *codec : Codecs) {
        const auto names = codec->extensions();
        if (std::find(names.begin(), names.end(), lower) != names.end())
            return codec;
    }
    return nullptr;
}

const ImageCodec *FindCodecByContent(std::span<const std::uint8_t> header)
{
    for (const ImageCodec *codec : Codecs) {
        if (codec->abilities().has(CodecAbility::Read) && codec->sniff(header))
            return codec;
    }
    return nullptr;
}

const ImageCodec *FindReaderFor(const std::filesystem::path &path, std::span<const std::uint8_t> header)
{
    const ImageCodec *byExtension = FindCodecByExtension(path.extension().string());
    if (byExtension && !byExtension->abilities().has(CodecAbility::Read))
        byExtension = nullptr;
    if (byExtension && byExtension->sniff(header))
        return byExtension;
    if (const ImageCodec *byContent = FindCodecByContent(header))
        return byContent;
    return byExtension;
}

std::vector<FormatRow> FormatRows()
{
    std::vector<FormatRow> rows;
    for (const ImageCodec *codec : Codecs) {
        const CodecAbilities abilities = codec->abilities();
        FormatRow row;
        row.name = std::string(codec->name());
        row.read = abilities.has(CodecAbility::Read);
        row.write = abilities.has(CodecAbility::Write);
        row.pages = abilities.has(CodecAbility::ReadPages) || abilities.has(CodecAbility::AppendPage);
        for (std::string_view extension : codec->extensions())
            row.extensions.emplace_back(extension);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string FormatTableText()
{
    const std::vector<FormatRow> rows = FormatRows();
    size_t nameWidth = 6;
    for (const FormatRow &row : rows)
        nameWidth = std::max(nameWidth, row.name.size());
    auto pad = [](std::string text, size_t width) {
        text.resize(std::max(width, text.size()), ' ');
        return text;
    };
    std::string text = pad("format", nameWidth) + "  read  write  pages  extensions\n";
    for (const FormatRow &row : rows) {
        text += pad(row.name, nameWidth);
        text += row.read ? "  yes " : "  no  ";
        text += row.write ? "  yes  " : "  no   ";
        text += row.pages ? "  yes  " : "  no   ";
        for (size_t i = 0; i < row.extensions.size(); ++i) {
            text += i == 0 ? " " : ", ";
            text += row.extensions[i];
        }
        text += '\n';
    }
    return text;
}

} // namespace corvane
