/*
 * Declares the numeric vocabulary of the enhanced and the plain Windows metafile formats. It holds
 * the record type numbers of each, the stock-object and header constants, and the pen, brush, mode
 * and colour constants of the drawing interface that both formats share. Only constants and two
 * name lookups are declared, so the writers and the player take every number from this one header.
 */
#pragma once

#include <cstdint>
#include <string_view>

namespace corvane {

// Record types and constants of the two metafile formats, shared by the writers and the player.
// The names are those of the formats' own documentation, so that a record can be looked up.
namespace emf {

// Each enumerator is its record's type number; 69, 107 and 117 have no entry.
enum Record : uint32_t {
    // Header must be the first record of an enhanced metafile, and Eof its last.
    Header = 1,
    PolyBezier = 2,
    Polygon = 3,
    Polyline = 4,
    PolyBezierTo = 5,
    PolylineTo = 6,
    PolyPolyline = 7,
    PolyPolygon = 8,
    SetWindowExtEx = 9,
    SetWindowOrgEx = 10,
    SetViewportExtEx = 11,
    SetViewportOrgEx = 12,
    SetBrushOrgEx = 13,
    Eof = 14,
    SetPixelV = 15,
    SetMapperFlags = 16,
    SetMapMode = 17,
    SetBkMode = 18,
    SetPolyFillMode = 19,
    SetRop2 = 20,
    SetStretchBltMode = 21,
    SetTextAlign = 22,
    SetColorAdjustment = 23,
    SetTextColor = 24,
    SetBkColor = 25,
    OffsetClipRgn = 26,
    MoveToEx = 27,
    SetMetaRgn = 28,
    ExcludeClipRect = 29,
    IntersectClipRect = 30,
    ScaleViewportExtEx = 31,
    ScaleWindowExtEx = 32,
    SaveDc = 33,
    RestoreDc = 34,
    SetWorldTransform = 35,
    ModifyWorldTransform = 36,
    SelectObject = 37,
    CreatePen = 38,
    CreateBrushIndirect = 39,
    DeleteObject = 40,
    AngleArc = 41,
    Ellipse = 42,
    Rectangle = 43,
    RoundRect = 44,
    Arc = 45,
    Chord = 46,
    Pie = 47,
    SelectPalette = 48,
    CreatePalette = 49,
    SetPaletteEntries = 50,
    ResizePalette = 51,
    RealizePalette = 52,
    ExtFloodFill = 53,
    LineTo = 54,
    ArcTo = 55,
    PolyDraw = 56,
    SetArcDirection = 57,
    SetMiterLimit = 58,
    BeginPath = 59,
    EndPath = 60,
    CloseFigure = 61,
    FillPath = 62,
    StrokeAndFillPath = 63,
    StrokePath = 64,
    FlattenPath = 65,
    WidenPath = 66,
    SelectClipPath = 67,
    AbortPath = 68,
    GdiComment = 70,
    FillRgn = 71,
    FrameRgn = 72,
    InvertRgn = 73,
    PaintRgn = 74,
    ExtSelectClipRgn = 75,
    BitBlt = 76,
    StretchBlt = 77,
    MaskBlt = 78,
    PlgBlt = 79,
    SetDiBitsToDevice = 80,
    StretchDiBits = 81,
    ExtCreateFontIndirectW = 82,
    ExtTextOutA = 83,
    // ExtTextOutW carries UTF-16 text, which is why enhanced metafiles need no code pages;
    // ExtTextOutA carries bytes.
    ExtTextOutW = 84,
    PolyBezier16 = 85,
    Polygon16 = 86,
    Polyline16 = 87,
    PolyBezierTo16 = 88,
    PolylineTo16 = 89,
    PolyPolyline16 = 90,
    PolyPolygon16 = 91,
    PolyDraw16 = 92,
    CreateMonoBrush = 93,
    CreateDibPatternBrushPt = 94,
    ExtCreatePen = 95,
    PolyTextOutA = 96,
    PolyTextOutW = 97,
    SetIcmMode = 98,
    CreateColorSpace = 99,
    SetColorSpace = 100,
    DeleteColorSpace = 101,
    GlsRecord = 102,
    GlsBoundedRecord = 103,
    PixelFormat = 104,
    DrawEscape = 105,
    ExtEscape = 106,
    SmallTextOut = 108,
    ForceUfiMapping = 109,
    NamedEscape = 110,
    ColorCorrectPalette = 111,
    SetIcmProfileA = 112,
    SetIcmProfileW = 113,
    AlphaBlend = 114,
    SetLayout = 115,
    TransparentBlt = 116,
    GradientFill = 118,
    SetLinkedUfis = 119,
    SetTextJustification = 120,
    ColorMatchToTargetW = 121,
    CreateColorSpaceW = 122,
};

inline constexpr uint32_t Signature = 0x464D4520; // " EMF"
inline constexpr uint32_t Version = 0x10000;
// Stock objects are named by indexes with the high bit set.
inline constexpr uint32_t StockObject = 0x80000000;
// Each stock value is StockObject with the object's index in the low bits, e.g. StockNullPen is
// StockObject | 8. A value without the high bit names an object in the file's own table.
inline constexpr uint32_t StockWhiteBrush = 0x80000000;
inline constexpr uint32_t StockBlackBrush = 0x80000004;
inline constexpr uint32_t StockNullBrush = 0x80000005;
inline constexpr uint32_t StockWhitePen = 0x80000006;
inline constexpr uint32_t StockBlackPen = 0x80000007;
inline constexpr uint32_t StockNullPen = 0x80000008;

// The name of a record type, such as "EMR_LINETO", or an empty text for types the format does
// not define.
std::string_view RecordName(uint32_t type);

} // namespace emf

namespace wmf {

// The record functions: the low byte numbers the function, the high byte counts its parameters.
enum Record : uint16_t {
    // The list is not in numeric order; e.g. MoveTo, 0x0214, is function 0x14 with a high byte of
    // 2, for its two coordinates.
    Eof = 0x0000,
    RealizePalette = 0x0035,
    SetPalEntries = 0x0037,
    SetBkMode = 0x0102,
    SetMapMode = 0x0103,
    SetRop2 = 0x0104,
    SetRelabs = 0x0105,
    SetPolyFillMode = 0x0106,
    SetStretchBltMode = 0x0107,
    SetTextCharExtra = 0x0108,
    RestoreDc = 0x0127,
    ResizePalette = 0x0139,
    DibCreatePatternBrush = 0x0142,
    SetLayout = 0x0149,
    SetBkColor = 0x0201,
    SetTextColor = 0x0209,
    OffsetViewportOrg = 0x0211,
    LineTo = 0x0213,
    MoveTo = 0x0214,
    OffsetClipRgn = 0x0220,
    FillRegion = 0x0228,
    SetMapperFlags = 0x0231,
    SelectPalette = 0x0234,
    Polygon = 0x0324,
    Polyline = 0x0325,
    SetTextJustification = 0x020A,
    SetWindowOrg = 0x020B,
    SetWindowExt = 0x020C,
    SetViewportOrg = 0x020D,
    SetViewportExt = 0x020E,
    OffsetWindowOrg = 0x020F,
    ScaleWindowExt = 0x0410,
    ScaleViewportExt = 0x0412,
    ExcludeClipRect = 0x0415,
    IntersectClipRect = 0x0416,
    Ellipse = 0x0418,
    FloodFill = 0x0419,
    FrameRegion = 0x0429,
    AnimatePalette = 0x0436,
    TextOut = 0x0521,
    PolyPolygon = 0x0538,
    ExtFloodFill = 0x0548,
    Rectangle = 0x041B,
    SetPixel = 0x041F,
    RoundRect = 0x061C,
    PatBlt = 0x061D,
    SaveDc = 0x001E,
    Pie = 0x081A,
    StretchBlt = 0x0B23,
    Escape = 0x0626,
    InvertRegion = 0x012A,
    PaintRegion = 0x012B,
    SelectClipRegion = 0x012C,
    SelectObject = 0x012D,
    SetTextAlign = 0x012E,
    Arc = 0x0817,
    Chord = 0x0830,
    BitBlt = 0x0922,
    // ExtTextOut and TextOut carry bytes in the code page of the selected font's character set.
    ExtTextOut = 0x0A32,
    SetDibToDev = 0x0D33,
    DibBitBlt = 0x0940,
    DibStretchBlt = 0x0B41,
    StretchDib = 0x0F43,
    DeleteObject = 0x01F0,
    CreatePalette = 0x00F7,
    CreatePatternBrush = 0x01F9,
    CreatePenIndirect = 0x02FA,
    CreateFontIndirect = 0x02FB,
    CreateBrushIndirect = 0x02FC,
    CreateRegion = 0x06FF,
};

// The first 32-bit value of a placeable file, which puts an extra header before the standard one.
inline constexpr uint32_t PlaceableKey = 0x9AC6CDD7;

// The name of a record function, such as "META_LINETO", or an empty text for unknown ones.
std::string_view RecordName(uint16_t function);

} // namespace wmf

// Constants both formats share with the platform's drawing interface.
namespace gdi {

// A full pen style ORs one line style with an end cap, a join and PenGeometric, and PenStyleMask
// recovers the line style: e.g. PenGeometric | PenEndCapFlat | PenJoinMiter | PenDash = 0x12201,
// which masks to 1, PenDash.
inline constexpr uint32_t PenSolid = 0, PenDash = 1, PenDot = 2, PenDashDot = 3, PenDashDotDot = 4, PenNull = 5,
                          PenInsideFrame = 6, PenUserStyle = 7, PenAlternate = 8;
inline constexpr uint32_t PenStyleMask = 0x0F;
// The round cap and the round join are 0, so a style with neither bit set gets both.
inline constexpr uint32_t PenEndCapRound = 0x000, PenEndCapSquare = 0x100, PenEndCapFlat = 0x200;
inline constexpr uint32_t PenJoinRound = 0x0000, PenJoinBevel = 0x1000, PenJoinMiter = 0x2000;
inline constexpr uint32_t PenGeometric = 0x10000;

// Brush styles; a hatched brush also takes one of the hatch kinds below.
inline constexpr uint32_t BrushSolid = 0, BrushNull = 1, BrushHatched = 2;
inline constexpr uint32_t HatchHorizontal = 0, HatchVertical = 1, HatchForwardDiagonal = 2, HatchBackwardDiagonal = 3,
                          HatchCross = 4, HatchDiagonalCross = 5;

// Background modes, then fill rules: Alternate leaves regions enclosed an even number of times
// unfilled, and Winding fills by the nonzero rule.
inline constexpr uint32_t Transparent = 1, Opaque = 2;
inline constexpr uint32_t Alternate = 1, Winding = 2;
// When set in the text alignment, text starts at the current position and moves it.
inline constexpr uint32_t TextAlignUpdateCp = 1;

// Map modes: MapText is one logical unit per device pixel, and the isotropic and anisotropic modes
// take their scale from the window and viewport extents.
inline constexpr uint32_t MapText = 1, MapLoMetric = 2, MapHiMetric = 3, MapLoEnglish = 4, MapHiEnglish = 5,
                          MapTwips = 6, MapIsotropic = 7, MapAnisotropic = 8;

// Colour usage value meaning that a bitmap's colour table holds RGB values.
inline constexpr uint32_t DibRgbColours = 0;
// The raster operation that copies the source unchanged.
inline constexpr uint32_t RopSourceCopy = 0x00CC0020;

// Character sets of fonts.
inline constexpr uint8_t AnsiCharset = 0, DefaultCharset = 1, SymbolCharset = 2;

// Packs red into the low byte and blue into the third, e.g. ColourRef(255, 128, 0) = 0x000080FF.
inline constexpr uint32_t ColourRef(uint8_t r, uint8_t g, uint8_t b) { return r | g << 8 | static_cast<uint32_t>(b) << 16; }

} // namespace gdi

} // namespace corvane
