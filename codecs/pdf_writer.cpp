/*
 * Writes a picture as a one-page PDF. The picture becomes a page raster, is deflated with zlib at
 * level 6, and is placed as an image object drawn over the whole page. PdfBuilder lays out six
 * objects in a fixed order, recording each one's byte offset so that Finish can emit the
 * cross-reference table and a trailer naming the catalog (1) and the info dictionary (6). The
 * finished bytes reach disk in one write through WriteFileSafely.
 */
#include "codecs/pdf_writer.h"

#include "codecs/codec_support.h"
#include "codecs/page_raster.h"
#include "common/safe_file.h"

#include <QImage>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 1> kExtensions{"pdf"};

// Builds the file in memory, remembering where each object starts for the cross-reference table.
class PdfBuilder {
public:
    void BeginObject(int number)
    {
        // Object numbers start at 1 and live in slot number - 1; the table grows to cover the
        // highest number begun so far.
        if (int(m_offsets.size()) < number)
            m_offsets.resize(size_t(number), 0);
        m_offsets[size_t(number - 1)] = m_text.size();
        m_text += std::to_string(number) + " 0 obj\n";
    }
    void Append(std::string_view text) { m_text += text; }
    void AppendBytes(const std::vector<std::uint8_t> &bytes) { m_text.append(bytes.begin(), bytes.end()); }
    void EndObject() { m_text += "\nendobj\n"; }

    std::string Finish(int root, int info)
    {
        const size_t xref = m_text.size();
        // The table opens with object 0, the head of the free list, so both counts are one more
        // than the objects recorded.
        m_text += "xref\n0 " + std::to_string(m_offsets.size() + 1) + "\n0000000000 65535 f \n";
        char entry[24];
        for (size_t offset : m_offsets) {
            // Each entry must be exactly 20 bytes: an offset of 15 gives "0000000015 00000 n "
            // plus the newline, and the 24-byte buffer holds that with its terminator.
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
            m_text += entry;
        }
        m_text += "trailer\n<< /Size " + std::to_string(m_offsets.size() + 1) + " /Root " + std::to_string(root) +
                  " 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        // The text is moved out, so Finish must be the builder's last call.
        return std::move(m_text);
    }

private:
    std::string m_text = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"; // the second line marks the file as binary
    std::vector<size_t> m_offsets;
};

} // namespace

std::string_view PdfWriter::Name() const
{
    return "PDF";
}

std::span<const std::string_view> PdfWriter::Extensions() const
{
    return kExtensions;
}

CodecAbilities PdfWriter::Abilities() const
{
    return CodecAbility::Write;
}

CodecResult PdfWriter::Write(const QImage &image, const ImageResolution &resolution, const fs::path &path,
                             const WriteParameters &parameters) const
{
    if (image.isNull())
        return CodecFailure(path, "cannot write an empty image (it has no pixels)");
    const PageRaster raster = MakePageRaster(image, resolution, parameters);
    // compressBound gives the worst-case size; compress2 lowers packedSize to the bytes actually
    // produced, which the resize below keeps.
    uLongf packedSize = compressBound(uLong(raster.rows.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raster.rows.data(), uLong(raster.rows.size()), 6) != Z_OK)
        return CodecFailure(path, "cannot compress the picture");
    packed.resize(packedSize);

    const std::string width = PointsText(raster.pageWidth);
    const std::string height = PointsText(raster.pageHeight);
    PdfBuilder pdf;
    pdf.BeginObject(1);
    pdf.Append("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.EndObject();
    pdf.BeginObject(2);
    pdf.Append("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.EndObject();
    pdf.BeginObject(3);
    pdf.Append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + width + " " + height +
               "] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>");
    pdf.EndObject();
    pdf.BeginObject(4);
    // Length must equal the deflated byte count exactly, since the stream holds binary data that a
    // reader cannot scan for its end.
    pdf.Append("<< /Type /XObject /Subtype /Image /Width " + std::to_string(raster.width) + " /Height " +
               std::to_string(raster.height) + " /ColorSpace " + ColourSpaceOperand(raster) + " /BitsPerComponent " +
               std::to_string(raster.bitsPerComponent) + " /Filter /FlateDecode /Length " +
               std::to_string(packed.size()) + " >>\nstream\n");
    pdf.AppendBytes(packed);
    pdf.Append("\nendstream");
    pdf.EndObject();
    // The image space is the unit square; the matrix stretches it over the page.
    const std::string contents = "q " + width + " 0 0 " + height + " 0 0 cm /Im0 Do Q\n";
    pdf.BeginObject(5);
    // contents already ends in a newline, so endstream follows it directly and Length counts that
    // newline.
    pdf.Append("<< /Length " + std::to_string(contents.size()) + " >>\nstream\n" + contents + "endstream");
    pdf.EndObject();
    pdf.BeginObject(6);
    pdf.Append("<< /Producer (Corvane) >>");
    pdf.EndObject();
    const std::string bytes = pdf.Finish(1, 6);

    return WriteFileSafely(path, [&](SafeFileWriter &writer) -> CodecResult {
        if (const std::optional<SafeFileError> failed = writer.Write(bytes))
            return CodecFailure(path, "cannot write the file (" + SystemMessage(failed->error) + ")");
        return {};
    });
}

} // namespace corvane
