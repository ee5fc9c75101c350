/*
 * Saves a raster picture in the format its extension names. A copy of the caller's write
 * parameters receives the description text when the extension is one of the listed TIFF, TGA, GIF
 * or any-map names. The codec then either writes a new file or appends a page to an existing one.
 */
#include "output/save_image.h"

#include "codecs/codec_registry.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cctype>

namespace corvane {

namespace {

std::string LowerExtension(const std::filesystem::path &path)
{
    std::string extension = path.extension().string();
    // Each character goes through unsigned char, because std::tolower must not be given a negative
    // value. Matching is therefore case-insensitive, so ".TIF" counts as ".tif".
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

} // namespace

void PrepareFormatParameters(WriteParameters &parameters, const std::filesystem::path &path)
{
    static constexpr std::array<std::string_view, 17> kDescribed = {
        ".tif", ".tiff", ".fax", ".g3n", ".g3f", ".tga", ".targa", ".vda", ".icb",
        ".vst", ".pix", ".gif", ".pxm", ".ppm", ".pgm", ".pbm", ".pnm"};
    const std::string extension = LowerExtension(path);
    // A listed extension overwrites any description the caller set. For any other extension the
    // parameters are left unchanged.
    if (std::find(kDescribed.begin(), kDescribed.end(), extension) != kDescribed.end())
        parameters.description = std::string(kDescriptionText);
}

CodecResult SaveImageFile(const QImage &image, const ImageResolution &resolution, const std::filesystem::path &path,
                          const WriteParameters &parameters, SaveMode mode)
{
    const std::string extension = path.extension().string();
    const ImageCodec *codec = FindCodecByExtension(extension);
    // An unknown extension and a read-only format get the same error. An empty extension gets its
    // own message, since there is no name to quote.
    if (!codec || !codec->Abilities().Has(CodecAbility::Write)) {
        CodecResult result;
        result.error = CodecError{path.string(), std::nullopt,
                                  extension.empty() ? std::string("a file name without an extension names no format")
                                                    : "pictures cannot be saved as '" + extension + "' files"};
        return result;
    }
    // The preparation works on a copy, so the caller's parameters stay as they were passed.
    WriteParameters prepared = parameters;
    PrepareFormatParameters(prepared, path);
    // An explicit resolution in the parameters takes precedence over the picture's own.
    const ImageResolution saved = parameters.resolution.value_or(resolution);
    if (mode == SaveMode::AppendPage)
        return codec->AppendPage(image, saved, path, prepared); // refused by formats without pages
    return codec->Write(image, saved, path, prepared);
}

} // namespace corvane
