/*
 * Gives both metafile canvases their text metrics. Each query goes to the measuring canvas when
 * the options name one, and otherwise to rough estimates. The measurer is told the starting font
 * on construction and every font change after it, so its answers follow the current font.
 */
#include "render/metafile_canvas.h"

#include "render/metafile_bytes.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

namespace corvane {

MetafileCanvas::MetafileCanvas(MetafileOptions options) : m_options(std::move(options))
{
    if (m_options.measure)
        m_options.measure->SetFont(CurrentFont());
}

void MetafileCanvas::DoFontChanged(const FontDesc &font)
{
    if (m_options.measure)
        m_options.measure->SetFont(font);
}

DeviceSize MetafileCanvas::DoTextExtent(std::string_view utf8)
{
    if (m_options.measure)
        return m_options.measure->TextExtent(utf8);
    // In the fallback, characters are counted as bytes that are not UTF-8 continuations; e.g. five
    // characters at height -20 and width 0 measure 5 * 20 / 2 = 50 by 20.
    const int height = std::abs(CurrentFont().height);
    int characters = 0;
    for (const char c : utf8)
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    const int width = CurrentFont().width > 0 ? CurrentFont().width * characters : characters * height / 2;
    return {width, height};
}

bool MetafileCanvas::DoIsFontAvailable(std::string_view face)
{
    if (m_options.measure)
        return m_options.measure->IsFontAvailable(face);
    std::string lower(face);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The fallback answers yes for Arial in any letter case and no for every other face.
    return lower == "arial";
}

int MetafileCanvas::DoDpi() const
{
    // Only the horizontal resolution is reported.
    return static_cast<int>(std::lround(m_options.dpiX));
}

std::vector<int> MetafileCanvas::Advances(std::u16string_view utf16)
{
    std::vector<int> advances;
    advances.reserve(utf16.size());
    int previous = 0;
    size_t i = 0;
    while (i < utf16.size()) {
        const bool pair = utf16[i] >= 0xD800 && utf16[i] <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
                          utf16[i + 1] <= 0xDFFF;
        i += pair ? 2 : 1;
        // Each advance is how much the measured prefix grew, so rounding never piles up: prefix
        // widths 7, 13 and 20 give advances 7, 6 and 7, which sum to the whole width.
        const int width = TextExtent(Utf16ToUtf8(utf16.substr(0, i))).width;
        advances.push_back(width - previous);
        if (pair)
            advances.push_back(0);
        previous = width;
    }
    return advances;
}

DeviceRect PointBounds(std::span<const DevicePoint> points)
{
    // An empty set gives a box whose right and bottom lie before its left and top.
    if (points.empty())
        return {0, 0, -1, -1};
    DeviceRect r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const DevicePoint &p : points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    return r;
}

} // namespace corvane
