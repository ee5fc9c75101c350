// Plays arbitrary bytes as a metafile: onto a canvas that draws nothing (so the Canvas's own
// path collection and curve flattening run), and through both metafile writers, whose output
// is played again, so that whatever values a file carries also reach the writers' cutting,
// flattening and record building.

#include "render/emf_canvas.h"
#include "render/metafile_player.h"
#include "render/wmf_canvas.h"
#include "null_canvas.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    (void)corvane::ProbeMetafile(bytes);
    const corvane::DeviceRect target{0, 0, 640, 480};
    corvane::fuzz::NullCanvas canvas;
    (void)corvane::PlayMetafile(bytes, canvas, target);

    corvane::MetafileOptions options;
    options.width = 640;
    options.height = 480;
    {
        corvane::EmfCanvas emf(options);
        (void)corvane::PlayMetafile(bytes, emf, target);
        const std::vector<uint8_t> written = emf.Finish();
        (void)corvane::PlayMetafile(written, canvas, target);
    }
    {
        corvane::WmfCanvas wmf(options);
        (void)corvane::PlayMetafile(bytes, wmf, target);
        const std::vector<uint8_t> written = wmf.Finish();
        (void)corvane::PlayMetafile(written, canvas, target);
    }
    return 0;
}
