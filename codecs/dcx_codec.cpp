/*
 * Reads and writes DCX files, which hold a four-byte mark, a table of 32-bit little-endian offsets
 * ended by a zero, then pages that are each a PCX picture. ParseDcxPages checks the table and
 * works out every page's extent. Decoding, probing and appending all start from it and hand page
 * bytes to the PCX codec. AssembleDcx lays pages out behind a fixed table of 1024 slots, so
 * writing a page and appending one both rebuild the whole file and go through WriteBytesSafely.
 */
#include "codecs/dcx_codec.h"

#include "codecs/byte_io.h"
#include "codecs/pcx_codec.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <set>

namespace corvane {

namespace {

constexpr std::array<std::string_view, 1> kExtensions{"dcx"};

constexpr std::uint32_t kMagic = 987654321; // B1 68 DE 3A in the file
// The table has room for 1024 offsets; the last one is always the zero that ends it.
constexpr std::size_t kMaxPages = 1023;
// Four bytes of mark plus 1024 four-byte slots gives 4100, where the first page of a written file
// starts.
constexpr std::size_t kTableEnd = 4 + 4 * (kMaxPages + 1);

bool HasMagic(std::span<const std::uint8_t> bytes)
{
    ByteReader reader(bytes);
    // Failed catches input shorter than four bytes, whatever U32Le returned for it.
    return reader.U32Le() == kMagic && !reader.Failed();
}

} // namespace

CodecResult ParseDcxPages(std::span<const std::uint8_t> bytes, std::vector<DcxPage> &pages)
{
    if (!HasMagic(bytes))
        return FormatFailure("this is not a DCX file (it does not start with the DCX mark)", 0);
    ByteReader reader(bytes, 4);
    std::vector<std::size_t> offsets;
    for (;;) {
        // The entry's own position is kept so that an over-long table is reported at the entry
        // that broke the limit.
        const std::size_t at = reader.Offset();
        const std::uint32_t offset = reader.U32Le();
        if (reader.Failed())
            return Truncated(reader, "the DCX page table");
        if (offset == 0)
            break;
        if (offsets.size() == kMaxPages)
            return FormatFailure("the DCX page table lists more than 1023 pages", at);
        offsets.push_back(offset);
    }
    if (offsets.empty())
        return FormatFailure("the DCX file has no pages", 4);
    // Pages lie after the table and inside the file, each at its own place; a page that pointed
    // into the table or at another page would be read twice or as its own table.
    const std::size_t tableEnd = reader.Offset();
    std::set<std::size_t> seen;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const std::size_t offset = offsets[i];
        const std::size_t entry = 4 + 4 * i;
        if (offset < tableEnd)
            return FormatFailure("page " + std::to_string(i + 1) + " would start at byte " + std::to_string(offset) +
                                     ", inside the page table",
                                 entry);
        if (offset >= bytes.size())
            return FormatFailure("page " + std::to_string(i + 1) + " would start at byte " + std::to_string(offset) +
                                     ", past the end of the file",
                                 entry);
        if (!seen.insert(offset).second)
            return FormatFailure("page " + std::to_string(i + 1) + " starts where an earlier page does", entry);
    }
    // A page ends where the next page in the file starts, or at the end of the file.
    pages.clear();
    // Extents come from the sorted set of starts, so pages listed out of order still get the right
    // sizes. Starts 5000 and 4100 in a 6000-byte file give page 1 bytes 5000 to 5999 and page 2
    // bytes 4100 to 4999.
    for (std::size_t offset : offsets) {
        const auto next = seen.upper_bound(offset);
        const std::size_t end = next == seen.end() ? bytes.size() : *next;
        pages.push_back({offset, end - offset});
    }
    return {};
}

CodecResult DecodeDcx(std::span<const std::uint8_t> bytes, int pageIndex, QImage &image, ImageResolution &resolution)
{
    std::vector<DcxPage> pages;
    if (CodecResult parsed = ParseDcxPages(bytes, pages); !parsed.Ok())
        return parsed;
    // pageIndex counts from zero, while messages count from one.
    if (pageIndex < 0 || static_cast<std::size_t>(pageIndex) >= pages.size())
        return FormatFailure("there is no page " + std::to_string(pageIndex + 1) + "; the file has " +
                             std::to_string(pages.size()));
    const DcxPage &page = pages[static_cast<std::size_t>(pageIndex)];
    CodecResult result = DecodePcx(bytes.subspan(page.offset, page.size), image, resolution);
    if (result.error) {
        // The PCX error's offset is relative to the page, so the page start is added to point into
        // the whole file.
        if (result.error->offset)
            *result.error->offset += page.offset;
        result.error->cause = "page " + std::to_string(pageIndex + 1) + ": " + result.error->cause;
    }
    return result;
}

std::vector<std::uint8_t> AssembleDcx(const std::vector<std::span<const std::uint8_t>> &pages)
{
    ByteWriter out;
    out.U32Le(kMagic);
    // Offsets are assigned in order, so pages of 300 and 500 bytes start at 4100 and 4400.
    std::size_t offset = kTableEnd;
    for (const auto &page : pages) {
        out.U32Le(static_cast<std::uint32_t>(offset));
        offset += page.size();
    }
    // Pads the table to all 1024 slots. The unused ones are zero, and the first zero ends the
    // table for a reader.
    out.Zeros(kTableEnd - out.size());
    for (const auto &page : pages)
        out.Append(page);
    return std::move(out.Bytes());
}

std::string_view DcxCodec::Name() const { return "DCX"; }

std::span<const std::string_view> DcxCodec::Extensions() const { return kExtensions; }

CodecAbilities DcxCodec::Abilities() const
{
    return CodecAbility::Read | CodecAbility::Write | CodecAbility::ReadPages | CodecAbility::AppendPage;
}

bool DcxCodec::Sniff(std::span<const std::uint8_t> header) const { return HasMagic(header); }

std::optional<ImageInfo> DcxCodec::Probe(const std::filesystem::path &path) const
{
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(path, bytes).Ok())
        return std::nullopt;
    std::vector<DcxPage> pages;
    if (!ParseDcxPages(bytes, pages).Ok())
        return std::nullopt;
    // Only the first page's header is probed, while the page count comes from the table.
    std::optional<ImageInfo> info = ProbePcx(std::span<const std::uint8_t>(bytes).subspan(pages[0].offset, pages[0].size));
    if (info)
        info->pageCount = static_cast<int>(pages.size());
    return info;
}

CodecResult DcxCodec::Read(const std::filesystem::path &path, int pageIndex, QImage &image,
                           ImageResolution &resolution) const
{
    return DecodeFile(path, [&](std::span<const std::uint8_t> bytes) {
        return DecodeDcx(bytes, pageIndex, image, resolution);
    });
}

CodecResult DcxCodec::Write(const QImage &image, const ImageResolution &resolution, const std::filesystem::path &path,
                            const WriteParameters &parameters) const
{
    std::vector<std::uint8_t> page;
    if (CodecResult encoded = EncodePcx(image, resolution, parameters, page); !encoded.Ok())
        return NameFile(encoded, path);
    return WriteBytesSafely(path, AssembleDcx({page}));
}

CodecResult DcxCodec::AppendPage(const QImage &image, const ImageResolution &resolution,
                                 const std::filesystem::path &path, const WriteParameters &parameters) const
{
    std::error_code error;
    // exists with an error_code reports false on failure, so an unreadable path is written anew
    // like a missing one.
    if (!std::filesystem::exists(path, error))
        return Write(image, resolution, path, parameters);
    std::vector<std::uint8_t> page;
    if (CodecResult encoded = EncodePcx(image, resolution, parameters, page); !encoded.Ok())
        return NameFile(encoded, path);
    std::vector<std::uint8_t> existing;
    if (CodecResult loaded = ReadFileBytes(path, existing); !loaded.Ok())
        return loaded;
    std::vector<DcxPage> pages;
    if (CodecResult parsed = ParseDcxPages(existing, pages); !parsed.Ok())
        return NameFile(parsed, path);
    // Refused at 1023 because one more page would fill the 1024th slot, leaving no zero to end the
    // table.
    if (pages.size() == kMaxPages)
        return CodecFailure(path, "a DCX file holds at most 1023 pages");
    // The file is written anew with the old pages as they were and the new one after them.
    std::vector<std::span<const std::uint8_t>> parts;
    for (const DcxPage &p : pages)
        parts.push_back(std::span<const std::uint8_t>(existing).subspan(p.offset, p.size));
    parts.push_back(page);
    return WriteBytesSafely(path, AssembleDcx(parts));
}

} // namespace corvane
