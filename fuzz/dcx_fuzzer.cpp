// Multi-page PCX files: the page table and every page it lists.
#include "codecs/dcx_codec.h"
#include "codecs/pcx_codec.h"
#include "fuzz/fuzz_check.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    std::vector<DcxPage> pages;
    // Without a page table that parses, no page is decoded.
    if (!ParseDcxPages(bytes, pages).Ok())
        return 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Every listed page must end within the input before any page is decoded; a page reaching
        // past the end aborts.
        fuzz::Require(pages[i].offset + pages[i].size <= size, "a page lies inside the file");
        QImage image;
        ImageResolution resolution;
        // Page i is decoded by its index, so each entry of the table is reached.
        if (DecodeDcx(bytes, static_cast<int>(i), image, resolution).Ok()) {
            // The decoded page is written as a single PCX, wrapped into a one-page DCX and read
            // back as page 0.
            fuzz::CheckRoundTrip(
                image,
                [](std::span<const std::uint8_t> b, QImage &out, ImageResolution &r) { return DecodeDcx(b, 0, out, r); },
                [&](const QImage &picture, std::vector<std::uint8_t> &out) {
                    std::vector<std::uint8_t> page;
                    // The PCX writer gets default parameters. Its result is returned even though
                    // the DCX is assembled anyway, so a refusal ends the check before anything is
                    // read back.
                    const CodecResult encoded = EncodePcx(picture, resolution, {}, page);
                    out = AssembleDcx({page});
                    return encoded;
                },
                image.size());
        }
    }
    return 0;
}
