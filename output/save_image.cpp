#include "output/save_image.h"

#include "codecs/codec_registry.h"

#include <QImage>

namespace corvane {

CodecResult SaveImageFile(const QImage &image, const ImageResolution &resolution, const std::filesystem::path &path,
                          const WriteOptions &options)
{
    const std::string extension = path.extension().string();
    const ImageCodec *codec = FindCodecByExtension(extension);
    if (!codec) {
        CodecResult result;
        result.error = CodecError{path.string(), std::nullopt,
                                  "pictures cannot be saved as '" + extension + "' files"};
        return result;
    }
    return codec->write(image, resolution, path, options);
}

} // namespace corvane
