#include "render/qt/qpainter_canvas.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QImage>
#include <QPaintDevice>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace corvane {

namespace {

// Hatch lines are 8 pixels apart on a 96-dpi device; on finer devices (printers, PDF) the
// pattern grows by whole multiples so that it keeps its size on paper and its lines stay crisp.
constexpr int HatchDpi = 96;

// The resolution reported when there is no device to ask.
constexpr int ScreenDpi = 96;

// GDI's text size when a font asks for height 0: a readable default rather than nothing.
constexpr int DefaultFontPixels = 12;

QColor ToQColor(Rgb colour)
{
    return QColor(colour.r, colour.g, colour.b);
}

QPointF ToQPointF(DevicePoint p, double offset = 0.0)
{
    return QPointF(p.x + offset, p.y + offset);
}

// The cosmetic dash patterns of GDI, in pixels along the line, starting with a dash.
QList<qreal> DashPattern(PenStyle style)
{
    switch (style) {
    case PenStyle::Solid:
        break;
    case PenStyle::Dash:
        return {18, 6};
    case PenStyle::Dot:
        return {3, 3};
    case PenStyle::DashDot:
        return {9, 6, 3, 6};
    case PenStyle::DashDotDot:
        return {9, 3, 3, 3, 3, 3};
    }
    return {};
}

// Qt's 8x8 pattern brushes have the same bits as GDI's hatch brushes, down to the names of
// the diagonals: Qt::FDiagPattern runs from upper left to lower right like HS_FDIAGONAL, and
// Qt::BDiagPattern from lower left to upper right like HS_BDIAGONAL.
Qt::BrushStyle HatchPattern(BrushStyle style)
{
    switch (style) {
    case BrushStyle::Solid:
        return Qt::SolidPattern;
    case BrushStyle::Hollow:
        return Qt::NoBrush;
    case BrushStyle::Horizontal:
        return Qt::HorPattern;
    case BrushStyle::Vertical:
        return Qt::VerPattern;
    case BrushStyle::ForwardDiagonal:
        return Qt::FDiagPattern;
    case BrushStyle::BackwardDiagonal:
        return Qt::BDiagPattern;
    case BrushStyle::DiagonalCross:
        return Qt::DiagCrossPattern;
    }
    return Qt::SolidPattern;
}

// Qt's aliased scan converter keeps each pixel row's crossings in a search tree, which edges met
// in order along the row make a list of: a row costs it about its crossings times the distinct
// columns they fall on, and a fill whose edges cross every row thousands of times at as many
// places (a zigzag boundary) takes minutes. Such a fill goes to Qt in vertical strips, each cut
// to its columns and a pixel beyond, so that a strip's rows hold only its own few columns. (Many
// crossings on a few columns, loops drawn over each other, cost Qt little and go whole.) A
// strip's edges are the fill's edges with ends moved along them to the cuts, so their pixels
// may differ by one where Qt rounds the new ends otherwise.
constexpr double MaxFillWork = 1e8; // crossings times half the distinct columns, over all rows
constexpr int FillStripWidth = 32;

// Whether filling `path` whole in the rows from `top` to `bottom` would cost Qt more than
// MaxFillWork (curves counted by their control points), with many columns to gain from strips.
bool FillsInStrips(const QPainterPath &path, int top, int bottom)
{
    const QRectF bounds = path.controlPointRect();
    const double low = std::max<double>(bounds.top(), top), high = std::min<double>(bounds.bottom(), bottom);
    // At most every edge crosses every row on columns of its own: a fill of few edges is passed
    // without a look at them, as most fills are.
    const double edges = path.elementCount();
    if (!(high - low >= 1) || edges * edges * (high - low) / 2 <= MaxFillWork)
        return false;
    // The crossings of every row, and the distinct columns crossed at three rows.
    const std::array<double, 3> samples{low + (high - low) / 4, low + (high - low) / 2, low + (high - low) * 3 / 4};
    std::array<std::vector<int>, 3> columns;
    double crossings = 0;
    QPointF last;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        const QPointF p(element.x, element.y);
        if (!element.isMoveTo()) {
            const double from = std::max(std::min(last.y(), p.y()), low);
            const double to = std::min(std::max(last.y(), p.y()), high);
            if (to > from)
                crossings += to - from;
            for (size_t k = 0; k < samples.size(); ++k) {
                const double y = samples[k];
                if ((last.y() <= y) != (p.y() <= y))
                    columns[k].push_back(static_cast<int>(last.x() + (p.x() - last.x()) * (y - last.y()) / (p.y() - last.y())));
            }
        }
        last = p;
    }
    size_t distinct = 0;
    for (std::vector<int> &row : columns) {
        std::sort(row.begin(), row.end());
        distinct = std::max(distinct, static_cast<size_t>(std::unique(row.begin(), row.end()) - row.begin()));
    }
    return distinct > 2 * FillStripWidth && crossings * static_cast<double>(distinct) / 2 > MaxFillWork;
}

// The part of `polygon` (closed or not: it is closed here) between x = `low` and x = `high`,
// cut as Sutherland and Hodgman cut by one edge after the other; a concave polygon may come out
// with edges running along a cut, which enclose nothing.
QPolygonF CutToColumns(const QPolygonF &polygon, double low, double high)
{
    const auto cut = [](const QPolygonF &in, double at, bool keepRight) {
        QPolygonF out;
        const qsizetype n = in.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QPointF &a = in[i];
            const QPointF &b = in[(i + 1) % n];
            const bool aIn = keepRight ? a.x() >= at : a.x() <= at;
            const bool bIn = keepRight ? b.x() >= at : b.x() <= at;
            if (aIn)
                out << a;
            if (aIn != bIn)
                out << QPointF(at, a.y() + (b.y() - a.y()) * (at - a.x()) / (b.x() - a.x()));
        }
        return out;
    };
    return cut(cut(polygon, low, true), high, false);
}

QPainterPath ToPainterPath(const DevicePath &path)
{
    QPainterPath result;
    result.setFillRule(Qt::OddEvenFill);
    for (const DevicePath::Figure &figure : path.figures) {
        result.moveTo(ToQPointF(figure.start));
        size_t next = 0;
        for (DevicePath::Segment segment : figure.segments) {
            if (segment == DevicePath::Segment::Line) {
                if (next >= figure.points.size())
                    break;
                result.lineTo(ToQPointF(figure.points[next]));
                next += 1;
            } else {
                if (next + 3 > figure.points.size())
                    break;
                result.cubicTo(ToQPointF(figure.points[next]), ToQPointF(figure.points[next + 1]),
                               ToQPointF(figure.points[next + 2]));
                next += 3;
            }
        }
        if (figure.closed)
            result.closeSubpath();
    }
    return result;
}

// The family names Qt lists, without the " [foundry]" it appends when two foundries ship a
// family of the same name.
QString BareFamily(const QString &family)
{
    const qsizetype bracket = family.lastIndexOf(QLatin1String(" ["));
    if (bracket > 0 && family.endsWith(QLatin1Char(']')))
        return family.left(bracket);
    return family;
}

// Whether a character is drawn as its own glyph, advancing by the glyph's width, by GDI and by
// Qt's shaping alike (ligatures aside): a Latin one or one common to all scripts, and no mark,
// control or invisible format character.
bool PlainCharacter(QChar c)
{
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return false;
    default:
        break;
    }
    const QChar::Script script = c.script();
    return (script == QChar::Script_Latin || script == QChar::Script_Common) &&
           c != QChar::ObjectReplacementCharacter;
}

// Qt's 26.6 fixed point, which cuts toward zero.
double Fixed(double v)
{
    return static_cast<double>(static_cast<int>(v * 64)) / 64;
}

// Beyond this many pixels Fixed would overflow: drawText draws a text that starts so far from
// its reference point.
constexpr double PlainReach = 1 << 24;

// The area, in square pixels, from which Qt's raster engine fills glyphs as outlines instead of
// taking them from its glyph cache: the square of its largest cached glyph size.
const double MaxCachedGlyphArea = [] {
    const int size = qEnvironmentVariableIntValue("QT_MAX_CACHED_GLYPH_SIZE");
    return std::pow(size != 0 ? size : 64, 2);
}();

// Longer texts are left to Qt, which shapes them in pieces.
constexpr qsizetype PlainLength = 256;

} // namespace

QPainterCanvas::QPainterCanvas(QPaintDevice *device, Antialiasing antialiasing)
    : m_device(device), m_antialiasing(antialiasing)
{
    if (m_device)
        m_painter.begin(m_device);
    if (Active()) {
        // Set every hint both ways: QPainter starts with text antialiasing on.
        m_painter.setRenderHint(QPainter::Antialiasing, Smooth());
        m_painter.setRenderHint(QPainter::TextAntialiasing, Smooth());
        m_painter.setRenderHint(QPainter::SmoothPixmapTransform, Smooth());
        // Hatch brushes are transparent between their lines and anchored to the device origin.
        m_painter.setBackgroundMode(Qt::TransparentMode);
        m_painter.setBrushOrigin(0, 0);
        // Let the brush transform of ApplyBrush scale the hatch patterns on fine devices.
        m_painter.setRenderHint(QPainter::NonCosmeticBrushPatterns, true);
        m_vectorDevice = m_painter.paintEngine() && m_painter.paintEngine()->type() != QPaintEngine::Raster;
        // The painter has made the picture's pixels its own already; these are the ones it
        // paints.
        if (m_device->devType() == QInternal::Image) {
            auto *image = static_cast<QImage *>(m_device);
            if (!m_vectorDevice &&
                (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32_Premultiplied)) {
                m_pixels = reinterpret_cast<QRgb *>(image->bits());
                m_pixelsPerLine = image->bytesPerLine() / qsizetype(sizeof(QRgb));
                m_pixelsWidth = image->width();
                m_pixelsHeight = image->height();
            }
        }
    }
    // The base class starts with a pen, brush and font without telling the back end.
    ApplyPen(CurrentPen());
    ApplyBrush(CurrentBrush());
    ApplyFont(CurrentFont());
}

QPainterCanvas::~QPainterCanvas()
{
    FlushPolyline();
    if (Active())
        m_painter.end();
}

void QPainterCanvas::SetPatternScale(double scale)
{
    FlushPolyline();
    m_patternScale = scale > 0 ? scale : 0;
    // The pens and brushes made so far have their dashes and hatches scaled by the old factor.
    m_madePens.Clear();
    m_madeBrushes.Clear();
    ApplyPen(CurrentPen());
    ApplyBrush(CurrentBrush());
}

void QPainterCanvas::SetDrawnRows(int top, int bottom)
{
    m_drawnRows = RowSpan{top, bottom};
}

RowSpan QPainterCanvas::DeviceRows() const
{
    const int height = m_device->height();
    if (!m_drawnRows)
        return {0, height};
    const int top = std::clamp(m_drawnRows->top, 0, height);
    return {top, std::clamp(m_drawnRows->bottom, top, height)};
}

bool QPainterCanvas::MissesDrawnRows(std::span<const DevicePoint> points, int reach,
                                     std::span<const DevicePoint> more) const
{
    if (!m_drawnRows)
        return false;
    // 64-bit bounds: device points may lie anywhere an int reaches.
    long long low = LLONG_MAX, high = LLONG_MIN;
    for (const std::span<const DevicePoint> set : {points, more}) {
        for (const DevicePoint &p : set) {
            low = std::min<long long>(low, p.y);
            high = std::max<long long>(high, p.y);
        }
    }
    return high + reach < m_drawnRows->top || low - reach >= m_drawnRows->bottom;
}

int QPainterCanvas::StrokeReach() const
{
    // Round caps and joins reach half the width; miters (cosmetic pens only) and the smoothed
    // edge pixels a few more.
    const int width = m_qpen.style() == Qt::NoPen ? 0 : m_cosmeticPen ? 1 : static_cast<int>(m_qpen.widthF());
    return width + 3;
}

void QPainterCanvas::DoPenChanged(const Pen &pen)
{
    // Drawers set the pen of every entity; an unchanged one changes nothing, and on vector
    // devices the lines of entities drawn alike stay one polyline.
    if (pen == m_appliedPen)
        return;
    FlushPolyline();
    ApplyPen(pen);
}

void QPainterCanvas::DoBrushChanged(const Brush &brush)
{
    // Hollow brushes paint nothing whatever their colour.
    if (brush == m_appliedBrush || (brush.style == BrushStyle::Hollow && m_appliedBrush.style == BrushStyle::Hollow))
        return;
    FlushPolyline();
    ApplyBrush(brush);
}

void QPainterCanvas::DoFontChanged(const FontDesc &font)
{
    FlushPolyline();
    ApplyFont(font);
}

void QPainterCanvas::ApplyPen(const Pen &pen)
{
    m_appliedPen = pen;
    if (const MadePen *made = m_madePens.Find(pen)) {
        m_qpen = made->qpen;
        m_curvePen = made->curvePen;
        m_cosmeticPen = made->cosmetic;
        m_directPen = made->direct;
        return;
    }
    MakePen(pen);
    // Aliased flat-capped curves lose the pixel at whichever end lies at the larger coordinate,
    // which can be the start point and then leaves a gap after a line ending there. Square caps
    // cover both end points; a solid curve drawing its end point, which the next line or curve
    // starts on anyway, changes nothing. Dashed curves keep flat caps for exact dash lengths.
    m_curvePen = m_qpen;
    if (m_cosmeticPen && m_curvePen.style() == Qt::SolidLine && !m_vectorDevice)
        m_curvePen.setCapStyle(Qt::SquareCap);
    m_directPen.reset();
    if (m_pixels && m_cosmeticPen && !Smooth() &&
        (m_qpen.style() == Qt::SolidLine || m_qpen.style() == Qt::CustomDashLine) && m_qpen.dashOffset() == 0) {
        if (const std::optional<DashSteps> dashes = DashSteps::Of(m_qpen.dashPattern()))
            m_directPen = DirectPen{m_qpen.color().rgb(), *dashes, m_curvePen.capStyle() == Qt::SquareCap};
    }
    m_madePens.Add(pen, {m_qpen, m_curvePen, m_cosmeticPen, m_directPen});
}

void QPainterCanvas::MakePen(const Pen &pen)
{
    if (!pen.colour) {
        m_qpen = QPen(Qt::NoPen);
        m_cosmeticPen = false;
        return;
    }
    const QColor colour = ToQColor(*pen.colour);
    if (pen.width <= 1) {
        // A cosmetic pen of width 1 rather than 0 so that the dash pattern counts in pixels.
        // Flat caps keep Qt from adding the end point, which DoLineTo leaves out as GDI does.
        m_qpen = QPen(colour, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        m_qpen.setCosmetic(true);
        if (QList<qreal> dashes = DashPattern(pen.style); !dashes.isEmpty()) {
            if (m_patternScale > 0) {
                for (qreal &length : dashes)
                    length *= m_patternScale;
            }
            m_qpen.setDashPattern(dashes);
        }
        m_cosmeticPen = true;
    } else {
        // GDI draws every style solid at this width, with round ends and joins.
        m_qpen = QPen(colour, pen.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        m_cosmeticPen = false;
    }
}

void QPainterCanvas::ApplyBrush(const Brush &brush)
{
    m_appliedBrush = brush;
    if (const QBrush *made = m_madeBrushes.Find(brush)) {
        m_qbrush = *made;
        return;
    }
    const Qt::BrushStyle pattern = HatchPattern(brush.style);
    m_qbrush = QBrush(ToQColor(brush.colour), pattern);
    if (pattern != Qt::SolidPattern && pattern != Qt::NoBrush) {
        const double factor = m_patternScale > 0
                                  ? m_patternScale
                                  : std::max(1, static_cast<int>(std::lround(static_cast<double>(DoDpi()) / HatchDpi)));
        if (factor != 1)
            m_qbrush.setTransform(QTransform::fromScale(factor, factor));
    }
    m_madeBrushes.Add(brush, m_qbrush);
}

void QPainterCanvas::ApplyFont(const FontDesc &desc)
{
    QFont font;
    if (!desc.face.empty())
        font.setFamily(QString::fromStdString(desc.face));
    // LOGFONT weights and Qt 6 weights share the 100..900 scale; 0 means "don't care".
    font.setWeight(static_cast<QFont::Weight>(std::clamp(desc.weight == 0 ? 400 : desc.weight, 1, 1000)));
    font.setItalic(desc.italic);
    font.setUnderline(desc.underline);
    font.setStrikeOut(desc.strikeOut);
    // GDI's TextOut places glyphs by their advances alone.
    font.setKerning(false);
    // QPainter smooths glyph edges unless the font itself asks for none.
    font.setStyleStrategy(Smooth() ? QFont::PreferDefault : QFont::NoAntialias);

    if (desc.height < 0) {
        font.setPixelSize(-desc.height);
    } else if (desc.height == 0) {
        font.setPixelSize(DefaultFontPixels);
    } else {
        // A cell height: the ascent and descent together. Scale by the face's proportions,
        // then settle on the neighbouring size whose cell comes closest, since hinting can
        // make the cell of a size differ from the linear estimate by a pixel.
        font.setPixelSize(desc.height);
        const QFontMetricsF reference = Metrics(font);
        const double cell = reference.ascent() + reference.descent();
        const int estimate = cell > 0 ? std::max(1, static_cast<int>(std::lround(desc.height * desc.height / cell)))
                                      : desc.height;
        int best = estimate;
        double bestError = -1;
        for (int size = std::max(1, estimate - 1); size <= estimate + 1; ++size) {
            font.setPixelSize(size);
            const QFontMetricsF metrics = Metrics(font);
            const double error = std::abs(metrics.ascent() + metrics.descent() - desc.height);
            if (bestError < 0 || error < bestError) {
                best = size;
                bestError = error;
            }
        }
        font.setPixelSize(best);
    }

    // A width is the average character width. The stretch is a horizontal scale applied when
    // drawing rather than QFont::setStretch, which font matching may answer with a narrow face
    // of other proportions.
    m_textScaleX = 1.0;
    if (desc.width > 0) {
        const double average = Metrics(font).averageCharWidth();
        if (average > 0)
            m_textScaleX = desc.width / average;
    }
    m_qfont = font;
    m_rawFont.reset();
}

double QPainterCanvas::StrokeOffset() const
{
    if (!Smooth() || m_qpen.style() == Qt::NoPen)
        return 0.0;
    const int width = m_cosmeticPen ? 1 : static_cast<int>(m_qpen.widthF());
    return width % 2 == 1 ? 0.5 : 0.0;
}

QFontMetricsF QPainterCanvas::Metrics(const QFont &font) const
{
    return m_device ? QFontMetricsF(font, m_device) : QFontMetricsF(font);
}

void QPainterCanvas::FlushPolyline()
{
    if (m_polyline.size() >= 2) {
        m_painter.setPen(m_qpen);
        m_painter.drawPolyline(m_polyline);
    }
    m_polyline.clear();
}

void QPainterCanvas::DoLineTo(DevicePoint from, DevicePoint to)
{
    if (!Active() || m_qpen.style() == Qt::NoPen)
        return;
    if (m_vectorDevice) {
        if (from == to)
            return;
        const double offset = StrokeOffset();
        if (m_polyline.isEmpty() || m_polyline.back() != ToQPointF(from, offset)) {
            FlushPolyline();
            m_polyline << ToQPointF(from, offset);
        }
        m_polyline << ToQPointF(to, offset);
        return;
    }
    if (const DevicePoint ends[]{from, to}; MissesDrawnRows(ends, StrokeReach()))
        return;
    if (!m_cosmeticPen) {
        const double offset = StrokeOffset();
        m_painter.setPen(m_qpen);
        m_painter.drawLine(ToQPointF(from, offset), ToQPointF(to, offset));
        return;
    }

    // End-point rule: like GDI, a 1-pixel line covers its start point and stops one pixel short
    // of its end point, along the axis it moves most on; a line to its own start draws nothing.
    // Lines joined end to start then meet without gaps or doubled pixels, and a closed figure
    // has all its corners.
    const int dx = to.x - from.x;
    const int dy = to.y - from.y;
    const int major = std::max(std::abs(dx), std::abs(dy));
    if (major == 0)
        return;
    // One pixel along the line in the major direction; the shifts below slide the line along
    // itself, so the pixels it crosses on the minor axis stay those of the original line.
    const QPointF step(static_cast<double>(dx) / major, static_cast<double>(dy) / major);
    QPointF shift;
    if (Smooth()) {
        // Move to pixel centres, and half a pixel back so that the stroke covers the pixels
        // from the start up to, not including, the end.
        shift = QPointF(0.5, 0.5) - 0.5 * step;
    } else {
        // Aliased, Qt leaves out the pixel at the larger coordinate whichever way the line runs.
        // A line running towards smaller coordinates therefore moves one pixel back along
        // itself, so the start pixel is drawn and the end pixel is not.
        const bool backwards = std::abs(dx) >= std::abs(dy) ? dx < 0 : dy < 0;
        if (backwards)
            shift = -step;
        if (const DirectPen *direct = DirectPixels()) {
            DirectStroke(*direct).Line(ToQPointF(from) + shift, ToQPointF(to) + shift);
            return;
        }
    }
    m_painter.setPen(m_qpen);
    m_painter.drawLine(ToQPointF(from) + shift, ToQPointF(to) + shift);
}

const QPainterCanvas::DirectPen *QPainterCanvas::DirectPixels() const
{
    if (!m_directPen || m_painter.hasClipping() || !m_painter.worldTransform().isIdentity())
        return nullptr;
    return &*m_directPen;
}

PixelStroke QPainterCanvas::DirectStroke(const DirectPen &pen) const
{
    // A band's own rows: what a stroke would set in the others is drawn by their bands.
    return PixelStroke(m_pixels, m_pixelsPerLine, m_pixelsWidth, m_pixelsHeight, DeviceRows(), pen.colour, pen.dashes);
}

void QPainterCanvas::DoPolyBezierTo(DevicePoint from, std::span<const DevicePoint> points)
{
    FlushPolyline();
    if (!Active() || m_qpen.style() == Qt::NoPen)
        return;
    // A Bezier curve stays inside the hull of its points.
    if (MissesDrawnRows(points, StrokeReach(), std::span(&from, 1)))
        return;
    if (const DirectPen *direct = DirectPixels()) {
        DirectStroke(*direct).Curves(from, points, direct->squareCurveCaps);
        return;
    }
    const double offset = StrokeOffset();
    QPainterPath path(ToQPointF(from, offset));
    for (size_t i = 0; i + 2 < points.size(); i += 3)
        path.cubicTo(ToQPointF(points[i], offset), ToQPointF(points[i + 1], offset), ToQPointF(points[i + 2], offset));
    m_painter.strokePath(path, m_curvePen);
}

void QPainterCanvas::DoEllipse(const DeviceRect &box)
{
    FlushPolyline();
    if (!Active())
        return;
    // GDI's box reaches one pixel beyond the ellipse on the right and at the bottom, while Qt's
    // outline covers its rectangle's far edges: a rectangle one pixel smaller covers the same
    // pixels. The fill follows the same outline, so it moves with the stroke offset too.
    if (const DevicePoint corners[]{{box.left, box.top}, {box.right, box.bottom}};
        MissesDrawnRows(corners, StrokeReach()))
        return;
    const QRectF rect(QPointF(std::min(box.left, box.right), std::min(box.top, box.bottom)),
                      QPointF(std::max(box.left, box.right) - 1, std::max(box.top, box.bottom) - 1));
    if (m_qbrush.style() == Qt::NoBrush && OutlineMissesDevice(rect))
        return;
    const double offset = StrokeOffset();
    m_painter.setPen(m_qpen);
    m_painter.setBrush(m_qbrush);
    m_painter.drawEllipse(rect.translated(offset, offset));
}

bool QPainterCanvas::OutlineMissesDevice(const QRectF &ellipse) const
{
    // Qt walks the whole outline of an aliased ellipse, millions of pixels for a point symbol
    // sized a million times the page: left out when the outline, with the pen's reach and a
    // margin, runs wholly beside the device or wholly round it.
    const double reach = StrokeReach() + 2.0;
    const double width = m_device->width(), height = m_device->height();
    if (ellipse.right() + reach < 0 || ellipse.left() - reach > width || ellipse.bottom() + reach < 0 ||
        ellipse.top() - reach > height)
        return true;
    const double a = ellipse.width() / 2 - reach, b = ellipse.height() / 2 - reach;
    if (a < width || b < height)
        return false;
    const QPointF centre = ellipse.center();
    for (const QPointF corner : {QPointF(0, 0), QPointF(width, 0), QPointF(0, height), QPointF(width, height)}) {
        const double x = (corner.x() - centre.x()) / a, y = (corner.y() - centre.y()) / b;
        if (x * x + y * y >= 1)
            return false;
    }
    return true;
}

void QPainterCanvas::DoPolygon(std::span<const DevicePoint> points)
{
    FlushPolyline();
    if (!Active())
        return;
    if (MissesDrawnRows(points, StrokeReach()))
        return;
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const DevicePoint &p : points)
        polygon << ToQPointF(p);

    const double offset = StrokeOffset();
    if (offset == 0.0) {
        m_painter.setPen(m_qpen);
        if (!Smooth() && m_qbrush.style() != Qt::NoBrush) {
            // An outline crossing the rows to and fro many times: filled in strips (see
            // FillsInStrips), then drawn.
            QPainterPath fill;
            fill.setFillRule(Qt::OddEvenFill);
            fill.addPolygon(polygon);
            fill.closeSubpath();
            const RowSpan rows = DeviceRows();
            if (FillsInStrips(fill, rows.top, rows.bottom)) {
                FillInStrips(fill);
                m_painter.setBrush(Qt::NoBrush);
                m_painter.drawPolygon(polygon, Qt::OddEvenFill);
                return;
            }
        }
        m_painter.setBrush(m_qbrush);
        m_painter.drawPolygon(polygon, Qt::OddEvenFill);
        return;
    }
    // Smoothed with an odd pen: the fill keeps the pixel edges of GDI's fill while the outline
    // moves onto pixel centres.
    QPainterPath fill;
    fill.setFillRule(Qt::OddEvenFill);
    fill.addPolygon(polygon);
    fill.closeSubpath();
    if (m_qbrush.style() != Qt::NoBrush)
        m_painter.fillPath(fill, m_qbrush);
    m_painter.strokePath(fill.translated(offset, offset), m_qpen);
}

void QPainterCanvas::DoFillPath(const DevicePath &path)
{
    FlushPolyline();
    if (!Active() || m_qbrush.style() == Qt::NoBrush)
        return;
    // Each figure's inside lies within its own points.
    if (m_drawnRows && std::all_of(path.figures.begin(), path.figures.end(), [&](const DevicePath::Figure &figure) {
            return MissesDrawnRows(figure.points, 2, std::span(&figure.start, 1));
        }))
        return;
    const QPainterPath filled = ToPainterPath(path);
    if (!Smooth()) {
        const RowSpan rows = DeviceRows();
        if (FillsInStrips(filled, rows.top, rows.bottom)) {
            FillInStrips(filled);
            return;
        }
    }
    m_painter.fillPath(filled, m_qbrush);
}

void QPainterCanvas::FillInStrips(const QPainterPath &path)
{
    const QList<QPolygonF> polygons = path.toSubpathPolygons();
    std::vector<std::pair<double, double>> reaches; // of each polygon, across
    reaches.reserve(static_cast<size_t>(polygons.size()));
    for (const QPolygonF &polygon : polygons) {
        const QRectF box = polygon.boundingRect();
        reaches.emplace_back(box.left(), box.right());
    }
    const QRectF bounds = path.controlPointRect();
    const int left = static_cast<int>(std::clamp(std::floor(bounds.left()), 0.0, double(m_device->width())));
    const int right = static_cast<int>(std::clamp(std::ceil(bounds.right()) + 1, 0.0, double(m_device->width())));
    for (int x = left; x < right; x += FillStripWidth) {
        QPainterPath strip;
        strip.setFillRule(path.fillRule());
        for (qsizetype i = 0; i < polygons.size(); ++i) {
            const auto [from, to] = reaches[static_cast<size_t>(i)];
            if (to < x - 1.0 || from > x + FillStripWidth + 1.0)
                continue;
            const QPolygonF part = CutToColumns(polygons[i], x - 1.0, x + FillStripWidth + 1.0);
            if (part.size() >= 3) {
                strip.addPolygon(part);
                strip.closeSubpath();
            }
        }
        if (strip.isEmpty())
            continue;
        m_painter.save();
        m_painter.setClipRect(QRect(x, 0, FillStripWidth, m_device->height()), Qt::IntersectClip);
        m_painter.fillPath(strip, m_qbrush);
        m_painter.restore();
    }
}

void QPainterCanvas::DoFillBackground(Rgb colour)
{
    FlushPolyline();
    if (!Active())
        return;
    // The whole target, whatever clip rectangle is set; of a band, its own rows, which leaves the
    // others of a lazily allocated device untouched.
    const auto [top, bottom] = DeviceRows();
    m_painter.save();
    m_painter.setClipping(false);
    m_painter.fillRect(QRect(0, top, m_device->width(), bottom - top), ToQColor(colour));
    m_painter.restore();
}

void QPainterCanvas::DoTextOut(DevicePoint p, std::string_view utf8)
{
    FlushPolyline();
    if (!Active() || utf8.empty())
        return;
    // However it is aligned, turned or stretched, a text stays within a few ems a character of
    // its reference point; measuring it exactly would cost the shaping that leaving it out saves.
    const double reach = (static_cast<double>(utf8.size()) + 2) * 2 * std::max(1, m_qfont.pixelSize()) *
                         std::max(1.0, m_textScaleX);
    if (const DevicePoint at[]{p}; reach < INT_MAX / 2 && MissesDrawnRows(at, static_cast<int>(reach)))
        return;
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const QFontMetricsF metrics = Metrics(m_qfont);
    const std::optional<PlainText> plain = PlainGlyphs(text);
    const auto advance = [&] { return plain ? plain->advance : metrics.horizontalAdvance(text); };

    // The alignment offsets, in the frame of the text before it is stretched and turned.
    // TextAlignCenter contains the bit of TextAlignRight, and TextAlignBaseline that of
    // TextAlignBottom, so the wider flag is tested first.
    const uint32_t align = CurrentTextAlign();
    double x = 0.0;
    if ((align & TextAlignHorizontalMask) == TextAlignCenter)
        x = -advance() / 2.0;
    else if ((align & TextAlignHorizontalMask) == TextAlignRight)
        x = -advance();
    double y = metrics.ascent(); // top
    if ((align & TextAlignVerticalMask) == TextAlignBaseline)
        y = 0.0;
    else if ((align & TextAlignVerticalMask) == TextAlignBottom)
        y = -metrics.descent();

    m_painter.save();
    m_painter.translate(p.x, p.y);
    // Escapement turns counter-clockwise on the page; device Y grows downward, so Qt turns
    // the other way round.
    if (const int escapement = CurrentFont().escapement; escapement != 0)
        m_painter.rotate(-escapement / 10.0);
    if (CurrentFont().mirrored)
        m_painter.scale(-1.0, 1.0);
    if (m_textScaleX != 1.0)
        m_painter.scale(m_textScaleX, 1.0);
    // Measured, a text's ink lies within its cell and a margin for the glyphs that overhang it:
    // left out when that misses the drawn rows.
    if (plain && m_drawnRows) {
        const double margin = 2.0 * std::max(1, m_qfont.pixelSize());
        const QRectF cell(x - margin, y - metrics.ascent() - margin, plain->advance + 2 * margin,
                          metrics.ascent() + metrics.descent() + 2 * margin);
        const QRectF reached = m_painter.combinedTransform().mapRect(cell);
        if (reached.bottom() < m_drawnRows->top || reached.top() >= m_drawnRows->bottom) {
            m_painter.restore();
            return;
        }
    }
    m_painter.setFont(m_qfont);
    if (m_textPenColour != CurrentTextColour()) {
        m_textPenColour = CurrentTextColour();
        m_textPen = QPen(ToQColor(*m_textPenColour));
    }
    m_painter.setPen(m_textPen);
    if (!plain || std::abs(x) >= PlainReach || !DrawPlainGlyphs(QPointF(x, y), *plain))
        m_painter.drawText(QPointF(x, y), text);
    m_painter.restore();
}

DeviceSize QPainterCanvas::DoTextExtent(std::string_view utf8)
{
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const QFontMetricsF metrics = Metrics(m_qfont);
    const std::optional<PlainText> plain = PlainGlyphs(text);
    const double advance = plain ? plain->advance : metrics.horizontalAdvance(text);
    return {static_cast<int>(std::lround(advance * m_textScaleX)),
            static_cast<int>(std::lround(metrics.ascent() + metrics.descent()))};
}

std::optional<QPainterCanvas::PlainText> QPainterCanvas::PlainGlyphs(const QString &text)
{
    // Vector devices keep text as text, which drawText gives them and glyph runs do not; Qt
    // draws underlines and strike-outs with the text.
    if (m_vectorDevice || text.size() > PlainLength || m_qfont.underline() || m_qfont.strikeOut())
        return std::nullopt;
    if (!std::all_of(text.cbegin(), text.cend(), PlainCharacter))
        return std::nullopt;
    if (!m_rawFont)
        m_rawFont = QRawFont::fromFont(m_qfont);
    if (!m_rawFont->isValid())
        return std::nullopt;
    const QList<quint32> glyphs = m_rawFont->glyphIndexesForString(text);
    // Glyph 0 stands for a character the face lacks, which Qt takes from another face.
    if (glyphs.size() != text.size() || std::find(glyphs.cbegin(), glyphs.cend(), 0u) != glyphs.cend())
        return std::nullopt;
    PlainText plain{glyphs, m_rawFont->advancesForGlyphIndexes(glyphs)};
    for (const QPointF &step : plain.advances)
        plain.advance += step.x();
    return plain;
}

bool QPainterCanvas::DrawPlainGlyphs(QPointF origin, const PlainText &text)
{
    // Large glyphs are filled as outlines rather than taken from Qt's glyph cache, and filled
    // otherwise when they come as a run.
    const double pixels = m_rawFont->pixelSize();
    if (pixels * pixels * std::abs(m_painter.combinedTransform().determinant()) >= MaxCachedGlyphArea)
        return false;
    // drawText takes its start in 26.6 fixed point, which decides the pixel and the subpixel
    // variant of every glyph; device points, advances and font metrics are whole 64ths already.
    QList<QPointF> positions;
    positions.reserve(text.advances.size());
    double x = 0;
    for (const QPointF &step : text.advances) {
        positions.append(QPointF(x, 0));
        x += step.x();
    }
    QGlyphRun run;
    run.setRawFont(*m_rawFont);
    run.setGlyphIndexes(text.glyphs);
    run.setPositions(positions);
    m_painter.translate(Fixed(origin.x()), origin.y());
    m_painter.drawGlyphRun(QPointF(0, 0), run);
    return true;
}

bool QPainterCanvas::DoIsFontAvailable(std::string_view face)
{
    if (face.empty())
        return false;
    // Only a family of this very name counts: Qt would draw "Arial" with whatever fontconfig
    // substitutes, and a drawing that names a face deserves its own fallback when it is missing.
    // Asked again for every font a text sets, in every instance of its block: answered once.
    std::string key(face);
    if (const auto known = m_faceAvailable.find(key); known != m_faceAvailable.end())
        return known->second;
    if (!m_families)
        m_families = QFontDatabase::families();
    const QString wanted = QString::fromUtf8(face.data(), static_cast<qsizetype>(face.size()));
    const bool available = std::any_of(m_families->cbegin(), m_families->cend(), [&](const QString &family) {
        return BareFamily(family).compare(wanted, Qt::CaseInsensitive) == 0;
    });
    m_faceAvailable.emplace(std::move(key), available);
    return available;
}

void QPainterCanvas::DoStretchBitmap(const RgbImageView &image, const DeviceRect &target)
{
    FlushPolyline();
    if (!Active() || image.stride < image.width * 3)
        return;
    const int width = target.right - target.left;
    const int height = target.bottom - target.top;
    if (const DevicePoint corners[]{{target.left, target.top}, {target.right, target.bottom}};
        width == 0 || height == 0 || MissesDrawnRows(corners, 2))
        return;
    // Wraps the caller's pixels without copying them; the hints set at construction decide
    // between hard and smoothed scaling.
    const QImage source(image.pixels, image.width, image.height, image.stride, QImage::Format_RGB888);
    if (width > 0 && height > 0) {
        m_painter.drawImage(QRectF(target.left, target.top, width, height), source);
        return;
    }
    // A negative extent mirrors the bitmap, as StretchBlt does.
    m_painter.save();
    m_painter.translate(target.left, target.top);
    m_painter.scale(width < 0 ? -1.0 : 1.0, height < 0 ? -1.0 : 1.0);
    m_painter.drawImage(QRectF(0, 0, std::abs(width), std::abs(height)), source);
    m_painter.restore();
}

void QPainterCanvas::DoSetClipRect(const std::optional<DeviceRect> &clip)
{
    FlushPolyline();
    if (!Active())
        return;
    if (!clip) {
        m_painter.setClipping(false);
        return;
    }
    // Like the fill of a rectangle, the clip covers the left and top edges but not the right
    // and bottom ones.
    m_painter.setClipRect(QRect(QPoint(std::min(clip->left, clip->right), std::min(clip->top, clip->bottom)),
                                QSize(std::abs(clip->right - clip->left), std::abs(clip->bottom - clip->top))));
}

int QPainterCanvas::DoDpi() const
{
    return m_device ? m_device->logicalDpiX() : ScreenDpi;
}

} // namespace corvane
