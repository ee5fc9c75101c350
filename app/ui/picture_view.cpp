/*
 * Shows a picture in a scroll area with zoom, panning, zoom by rectangle and selection, working in
 * device pixels throughout. The picture has a content size, and the held image may be only a
 * region of it placed at m_origin, so SetRegion can swap that region without touching the layout.
 * Painting scales the held image with the painter directly. After a pause, a single-thread pool
 * makes a better-filtered copy of just the visible part, and a generation counter raised by
 * PictureChanged discards results that arrive for an older picture or zoom. Mouse and wheel input
 * either zoom here or, with m_zoomOutside set, are passed out as signals.
 */
#include "app/ui/picture_view.h"

#include "app/ui/artwork.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// How long the view waits after the last zoom or scroll before it resizes the part in sight
// with the chosen filter: long enough that a turning wheel does not start one per step.
constexpr int kFilterDelayMs = 150;

// The filtered part is made only up to this many pixels (a full-screen view at 4K is about 8
// million); beyond it the plain magnification stays.
constexpr qint64 kMaxFilteredPixels = 40'000'000;

} // namespace

// A filtered copy of part of the picture, valid only while its generation and zoom match the
// view's.
struct PictureView::FilteredPart {
    QImage image;
    // In content coordinates, including the one-pixel border; painting places the part by its
    // top-left corner.
    QRect contentRect; // the picture pixels it was made from
    double zoom = 0;
    int generation = -1;
};

PictureView::PictureView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName("ImageView");
    m_background = palette().color(QPalette::Button);
    // Mouse tracking lets PointerMoved be emitted without a button held.
    viewport()->setMouseTracking(true);
    // paintEvent fills the whole viewport itself, so Qt skips erasing it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFrameShape(QFrame::NoFrame);
    m_filterTimer.setSingleShot(true);
    m_filterTimer.setInterval(kFilterDelayMs);
    // Single-shot and restarted by each ScheduleFilter, so only the last of a burst of changes
    // computes a part.
    connect(&m_filterTimer, &QTimer::timeout, this, &PictureView::ComputeFilter);
    // One worker, so a new request clears queued ones instead of running beside them.
    m_filterPool.setMaxThreadCount(1);
    ApplyCursor();
}

PictureView::~PictureView()
{
    // Queued tasks are dropped and the running one is awaited, so no task posts to a destroyed
    // view.
    m_filterPool.clear();
    m_filterPool.waitForDone();
}

qreal PictureView::DeviceRatio() const { return viewport()->devicePixelRatioF(); }

// The viewport in device pixels: 800 by 600 at ratio 1.5 is 1200 by 900. All layout and scroll
// values use these units.
QSize PictureView::ClientSize() const
{
    const qreal ratio = DeviceRatio();
    return QSize(qRound(viewport()->width() * ratio), qRound(viewport()->height() * ratio));
}

// The viewport size without scroll bars, for fitting a picture to the window.
QSize PictureView::FitSize() const
{
    const qreal ratio = DeviceRatio();
    const QSize size = maximumViewportSize();
    return QSize(qRound(size.width() * ratio), qRound(size.height() * ratio));
}

PictureView::Layout PictureView::CurrentLayout() const
{
    Layout layout;
    // m_contentSize, not the image's size, sets the layout, since the image may be only a region
    // of the content.
    layout.shown = QSizeF(m_contentSize) * m_zoom;
    const QSize client = ClientSize();
    // A picture narrower than the view sits in its middle.
    layout.offset.setX(layout.shown.width() < client.width() ? std::floor((client.width() - layout.shown.width()) / 2) : 0);
    layout.offset.setY(layout.shown.height() < client.height() ? std::floor((client.height() - layout.shown.height()) / 2)
                                                               : 0);
    return layout;
}

void PictureView::UpdateScrollBars()
{
    const Layout layout = CurrentLayout();
    const QSize client = ClientSize();
    const qreal ratio = DeviceRatio();
    // The scroll range is the overflow: 2400 shown in a client of 1000 gives 0..1400. It is
    // rounded up so the last partial pixel can be reached.
    const int maxX = std::max(0, int(std::ceil(layout.shown.width() - client.width())));
    const int maxY = std::max(0, int(std::ceil(layout.shown.height() - client.height())));
    horizontalScrollBar()->setRange(0, maxX);
    verticalScrollBar()->setRange(0, maxY);
    horizontalScrollBar()->setPageStep(std::max(client.width(), 1));
    verticalScrollBar()->setPageStep(std::max(client.height(), 1));
    // A step of 20 logical pixels, and at least 1 device pixel.
    horizontalScrollBar()->setSingleStep(std::max(1, int(20 * ratio)));
    verticalScrollBar()->setSingleStep(std::max(1, int(20 * ratio)));
}

QPoint PictureView::ScrollPosition() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void PictureView::SetScrollPosition(QPoint position)
{
    horizontalScrollBar()->setValue(position.x());
    verticalScrollBar()->setValue(position.y());
}

QPointF PictureView::ContentPointAt(QPointF viewPoint) const
{
    const Layout layout = CurrentLayout();
    // From view to content: remove the centring offset, add the scroll, then divide by the zoom;
    // ViewPointOf is its inverse.
    return (viewPoint - layout.offset + QPointF(ScrollPosition())) / m_zoom;
}

QPointF PictureView::ViewPointOf(QPointF contentPoint) const
{
    const Layout layout = CurrentLayout();
    return contentPoint * m_zoom + layout.offset - QPointF(ScrollPosition());
}

QRect PictureView::VisibleContentRect() const
{
    const QSize client = ClientSize();
    const QPointF topLeft = ContentPointAt(QPointF(0, 0));
    const QPointF bottomRight = ContentPointAt(QPointF(client.width(), client.height()));
    // floor and ceil, then -1, so a partly shown pixel counts as visible, since QRect's
    // bottom-right corner is inclusive.
    const QRect visible(QPoint(int(std::floor(topLeft.x())), int(std::floor(topLeft.y()))),
                        QPoint(int(std::ceil(bottomRight.x())) - 1, int(std::ceil(bottomRight.y())) - 1));
    // Clipped to the content, so the result is empty when nothing is shown.
    return visible & QRect(QPoint(0, 0), m_contentSize);
}

void PictureView::SetPicture(const QImage &image, double zoomPercent, QPoint scroll)
{
    SetPicture(image, image.size(), QPoint(0, 0), zoomPercent, scroll);
}

void PictureView::SetPicture(const QImage &image, QSize contentSize, QPoint origin, double zoomPercent, QPoint scroll)
{
    // m_settingPicture silences scrollContentsBy while the bars move, so no ViewChanged is emitted
    // here; PictureChanged then runs once.
    m_settingPicture = true;
    m_image = image;
    m_contentSize = contentSize;
    m_origin = origin;
    // Percent to factor, never below 0.0001, so divisions by the zoom never meet zero.
    m_zoom = std::max(zoomPercent, 0.01) / 100.0;
    // A new picture drops the selection without emitting SelectionChanged.
    m_selection = QRect();
    // The ranges are set first; otherwise SetScrollPosition would clamp to the old picture's
    // range.
    UpdateScrollBars();
    SetScrollPosition(scroll);
    m_settingPicture = false;
    PictureChanged();
}

void PictureView::SetPictureAround(const QImage &image, QSize contentSize, QPoint origin, double zoomPercent,
                                   QPointF content, QPointF at)
{
    m_settingPicture = true;
    m_image = image;
    m_contentSize = contentSize;
    m_origin = origin;
    m_zoom = std::max(zoomPercent, 0.01) / 100.0;
    m_selection = QRect();
    UpdateScrollBars();
    const Layout layout = CurrentLayout();
    // The scroll is chosen so that `content` lands at view point `at`: content 100 at zoom 2, with
    // offset 0 and at 50, gives scroll 150.
    const QPointF scroll = content * m_zoom + layout.offset - at;
    SetScrollPosition(QPoint(int(std::lround(scroll.x())), int(std::lround(scroll.y()))));
    m_settingPicture = false;
    PictureChanged();
}

// Only the held image and its origin change; zoom, scroll and content size stay, for a region
// redrawn within the same content.
void PictureView::SetRegion(const QImage &image, QPoint origin)
{
    m_image = image;
    m_origin = origin;
    PictureChanged();
}

void PictureView::ClearPicture()
{
    SetPicture(QImage(), QSize(), QPoint(), 100, QPoint());
}

void PictureView::PictureChanged()
{
    // A new generation makes any filtered part, whether held or in flight, stale.
    ++m_filterGeneration;
    m_filtered.reset();
    ScheduleFilter();
    viewport()->update();
}

void PictureView::SetZoomPercent(double percent, std::optional<QPointF> anchor)
{
    const QSize client = ClientSize();
    // Without an anchor, the point at the view's centre stays fixed.
    const QPointF at = anchor.value_or(QPointF(client.width() / 2.0, client.height() / 2.0));
    // Taken before m_zoom changes, so the point under the anchor is the one kept under it.
    const QPointF content = ContentPointAt(at);
    m_settingPicture = true;
    // Clamped between 0.01% and 1,000,000%.
    m_zoom = std::clamp(percent, 0.01, 1e6) / 100.0;
    UpdateScrollBars();
    const Layout layout = CurrentLayout();
    const QPointF scroll = content * m_zoom + layout.offset - at;
    SetScrollPosition(QPoint(int(std::lround(scroll.x())), int(std::lround(scroll.y()))));
    m_settingPicture = false;
    ScheduleFilter();
    viewport()->update();
    // One ViewChanged for the whole change, since scrollContentsBy was silenced.
    emit ViewChanged();
}

void PictureView::SetMode(Mode mode)
{
    m_mode = mode;
    EndDrag();
    ApplyCursor();
}

void PictureView::SetBackground(const QColor &colour)
{
    m_background = colour;
    viewport()->update();
}

void PictureView::SetZoomFilter(ZoomFilter filter)
{
    m_filter = filter;
    PictureChanged();
}

void PictureView::ClearSelection()
{
    if (m_selection.isNull())
        return;
    m_selection = QRect();
    viewport()->update();
    emit SelectionChanged(m_selection);
}

bool PictureView::FilterSettled() const
{
    // Settled when no filtered part is needed (no picture, 100%, or a filter IsPointFilter
    // accepts), or when the held part matches this picture and zoom.
    if (m_image.isNull() || m_zoom == 1.0 || IsPointFilter(m_filter))
        return true;
    return m_filtered && m_filtered->generation == m_filterGeneration && m_filtered->zoom == m_zoom;
}

void PictureView::SetBusy(bool busy)
{
    m_busy = busy;
    ApplyCursor();
}

void PictureView::ApplyCursor()
{
    if (m_busy) {
        // Busy overrides the mode's cursor until SetBusy(false).
        viewport()->setCursor(Qt::BusyCursor);
        return;
    }
    switch (m_mode) {
    case Mode::Scroll:
        viewport()->setCursor(MakeViewCursor(ViewCursor::Pan));
        break;
    case Mode::Zoom:
        viewport()->setCursor(MakeViewCursor(ViewCursor::ZoomIn));
        break;
    case Mode::Select:
        viewport()->setCursor(Qt::CrossCursor);
        break;
    }
}

void PictureView::ScheduleFilter()
{
    if (m_image.isNull() || m_zoom == 1.0 || IsPointFilter(m_filter))
        return;
    m_filterTimer.start();
}

void PictureView::ComputeFilter()
{
    if (m_image.isNull() || m_zoom == 1.0 || IsPointFilter(m_filter))
        return;
    // The part in sight, a pixel wider on each side so that its edges blend like the rest.
    const QRect imageRect(m_origin, m_image.size());
    // Clipped to the held image, since part of what is in sight may lie outside the region held.
    const QRect wanted = VisibleContentRect().adjusted(-1, -1, 1, 1) & imageRect;
    if (wanted.isEmpty())
        return;
    const QSize target(std::max(1, int(std::lround(wanted.width() * m_zoom))),
                       std::max(1, int(std::lround(wanted.height() * m_zoom))));
    // Too large for a filtered part: 8000 by 6000 is 48 million pixels.
    if (qint64(target.width()) * target.height() > kMaxFilteredPixels)
        return;
    // Nothing to do when the held part already covers what is in sight at this zoom and
    // generation, as after a scroll that stays within its border.
    if (m_filtered && m_filtered->generation == m_filterGeneration && m_filtered->zoom == m_zoom &&
        m_filtered->contentRect.contains(VisibleContentRect() & imageRect))
        return;
    // The image is shared, not copied: the worker reads it while this thread may only replace it.
    const QImage image = m_image;
    const QRect source = wanted.translated(-m_origin);
    const ZoomFilter filter = m_filter;
    const double zoom = m_zoom;
    const int generation = m_filterGeneration;
    // Drops a queued task that has not started; one already running finishes, and the check below
    // discards its result.
    m_filterPool.clear();
    // Everything the worker needs is captured by value, so it reads no members; `this` is used
    // only in the posted lambda, which runs in the view's thread.
    m_filterPool.start([this, image, source, target, filter, zoom, generation, wanted] {
        auto part = std::make_shared<FilteredPart>();
        part->image = ZoomFilterScaled(image.copy(source), target, filter);
        part->contentRect = wanted;
        part->zoom = zoom;
        part->generation = generation;
        // The destructor waits for this task, so the view still exists here.
        QMetaObject::invokeMethod(
            this,
            [this, part] {
                // Runs in the view's thread and drops a part made for an older picture or zoom.
                if (part->generation != m_filterGeneration || part->zoom != m_zoom)
                    return;
                m_filtered = part;
                viewport()->update();
            },
            Qt::QueuedConnection);
    });
}

void PictureView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    // The background is filled everywhere first, since the viewport is marked opaque.
    painter.fillRect(viewport()->rect(), m_background);
    if (m_image.isNull())
        return;
    const qreal ratio = DeviceRatio();
    // Painting is in device pixels, undoing the painter's own scaling.
    painter.scale(1 / ratio, 1 / ratio);
    const QSize client = ClientSize();
    const QRectF clientRect(QPointF(0, 0), QSizeF(client));

    // The held image's corner in the view, found from its origin in the content.
    const QPointF corner = ViewPointOf(QPointF(m_origin));
    const QRectF imageRect(corner, QSizeF(m_image.size()) * m_zoom);
    const QRectF visible = imageRect & clientRect;
    if (!visible.isEmpty()) {
        if (m_zoom == 1.0) {
            const QPoint at = corner.toPoint();
            // At 100%, pixels are copied one to one, clipped to the part in sight.
            const QRect source = visible.toAlignedRect().translated(-at) & m_image.rect();
            painter.drawImage(source.topLeft() + at, m_image, source);
        } else {
            // Only the part in sight is sampled, whatever the size of the picture.
            const QRectF source((visible.x() - corner.x()) / m_zoom, (visible.y() - corner.y()) / m_zoom,
                                visible.width() / m_zoom, visible.height() / m_zoom);
            painter.drawImage(visible, m_image, source);
        }
        // The filtered part is drawn over the plain magnification, at a whole-pixel position.
        if (m_filtered && m_filtered->generation == m_filterGeneration && m_filtered->zoom == m_zoom) {
            const QPointF at = ViewPointOf(QPointF(m_filtered->contentRect.topLeft()));
            painter.drawImage(QPointF(std::round(at.x()), std::round(at.y())), m_filtered->image);
        }
    }

    if (!m_selection.isEmpty()) {
        // bottomRight + 1 because QRect's bottom-right corner is inclusive, so the outline
        // surrounds the last pixel.
        const QRectF shown(ViewPointOf(QPointF(m_selection.topLeft())),
                           ViewPointOf(QPointF(m_selection.bottomRight() + QPoint(1, 1))));
        // White under black dashes, so the outline shows on any colour; the pens are one logical
        // pixel wide.
        painter.setPen(QPen(Qt::white, ratio));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(shown);
        painter.setPen(QPen(Qt::black, ratio, Qt::DashLine));
        painter.drawRect(shown);
    }
    if (!m_zoomBand.isEmpty()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), ratio));
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlpha(50);
        painter.setBrush(fill);
        // The band is in view coordinates, as mouseMoveEvent sets it.
        painter.drawRect(m_zoomBand);
    }
}

void PictureView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new viewport size changes the scroll ranges and the centring offset.
    UpdateScrollBars();
    ScheduleFilter();
}

void PictureView::scrollContentsBy(int, int)
{
    viewport()->update();
    // The view always redraws; ViewChanged and filtering are skipped when the scroll comes from
    // setting a picture or a zoom.
    if (m_settingPicture)
        return;
    ScheduleFilter();
    emit ViewChanged();
}

void PictureView::mousePressEvent(QMouseEvent *event)
{
    const QPointF point = DevicePoint(event->position());
    // A second button pressed during a drag is ignored.
    if (m_drag != Drag::None)
        return;
    m_pressPoint = point;
    m_pressScroll = ScrollPosition();
    // m_dragMoved stays false until the pointer passes the drag distance, which tells a click from
    // a drag.
    m_dragMoved = false;
    m_dragButton = event->button();
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && m_mode == Mode::Scroll)) {
        // Panning by dragging works in every mode with the middle button.
        m_drag = Drag::Pan;
        viewport()->setCursor(Qt::ClosedHandCursor);
        return;
    }
    if (m_mode == Mode::Zoom && event->button() == Qt::LeftButton) {
        m_drag = Drag::Zoom;
        return;
    }
    if (m_mode == Mode::Zoom && event->button() == Qt::RightButton) {
        viewport()->setCursor(MakeViewCursor(ViewCursor::ZoomOut));
        // A right click in zoom mode halves the zoom about the point at once, or reports the
        // click; the cursor goes back on release.
        if (m_zoomOutside)
            emit ZoomClicked(point, Qt::RightButton);
        else if (HasPicture())
            SetZoomPercent(ZoomPercent() / 2, point);
        return;
    }
    if (m_mode == Mode::Select && event->button() == Qt::LeftButton && HasPicture()) {
        m_drag = Drag::Select;
        m_selection = QRect();
        viewport()->update();
    }
}

void PictureView::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF point = DevicePoint(event->position());
    if (HasPicture())
        emit PointerMoved(ContentPointAt(point));
    if (m_drag == Drag::None)
        return;
    // The system's drag distance, scaled to device pixels.
    const qreal threshold = QApplication::startDragDistance() * DeviceRatio();
    if ((point - m_pressPoint).manhattanLength() >= threshold)
        m_dragMoved = true;
    switch (m_drag) {
    case Drag::Pan: {
        const QPointF moved = point - m_pressPoint;
        // The pan is measured from the scroll at press, so the picture follows the pointer; the
        // scroll bars clamp the value.
        SetScrollPosition(m_pressScroll - moved.toPoint());
        break;
    }
    case Drag::Zoom:
        if (m_dragMoved) {
            m_zoomBand = QRectF(m_pressPoint, point).normalized();
            viewport()->update();
        }
        break;
    case Drag::Select: {
        const QPointF a = ContentPointAt(m_pressPoint);
        const QPointF b = ContentPointAt(point);
        const QRect picture(QPoint(0, 0), m_contentSize);
        // The whole pixels the drag touches, clipped to the content.
        const QRect chosen = QRect(QPoint(int(std::floor(std::min(a.x(), b.x()))), int(std::floor(std::min(a.y(), b.y())))),
                                   QPoint(int(std::ceil(std::max(a.x(), b.x()))) - 1,
                                          int(std::ceil(std::max(a.y(), b.y()))) - 1)) &
                             picture;
        // Emitted only when the rectangle changes, and never for a click that did not move.
        if (m_dragMoved && chosen != m_selection) {
            m_selection = chosen;
            viewport()->update();
            emit SelectionChanged(m_selection);
        }
        break;
    }
    case Drag::None:
        break;
    }
}

void PictureView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointF point = DevicePoint(event->position());
    if (m_mode == Mode::Zoom && event->button() == Qt::RightButton) {
        ApplyCursor();
        return;
    }
    // Only the button that started the drag can end it.
    if (event->button() != m_dragButton)
        return;
    if (m_drag == Drag::Zoom && HasPicture()) {
        // A click without a drag doubles the zoom about the point; a band smaller than 2 pixels on
        // either side does nothing.
        if (!m_dragMoved) {
            if (m_zoomOutside)
                emit ZoomClicked(point, Qt::LeftButton);
            else
                SetZoomPercent(ZoomPercent() * 2, point);
        } else if (m_zoomBand.width() >= 2 && m_zoomBand.height() >= 2) {
            const QRectF content(ContentPointAt(m_zoomBand.topLeft()), ContentPointAt(m_zoomBand.bottomRight()));
            if (m_zoomOutside) {
                emit ZoomRectangle(content);
            } else {
                // The dragged rectangle fills the view.
                const QSize client = ClientSize();
                const double zoom = std::min(client.width() / content.width(), client.height() / content.height());
                SetZoomPercent(ZoomPercent() * zoom, m_zoomBand.center());
                // After the zoom, the band's centre is scrolled to the view's centre.
                const QPointF centre = ViewPointOf(content.center());
                SetScrollPosition(ScrollPosition() + (centre - QPointF(client.width() / 2.0, client.height() / 2.0)).toPoint());
            }
        }
    }
    // Every drag ends here, whether or not it zoomed, and the mode's cursor comes back.
    EndDrag();
}

void PictureView::EndDrag()
{
    m_drag = Drag::None;
    m_dragButton = Qt::NoButton;
    if (!m_zoomBand.isNull()) {
        m_zoomBand = QRectF();
        viewport()->update();
    }
    ApplyCursor();
}

void PictureView::wheelEvent(QWheelEvent *event)
{
    // Shift or Alt with the wheel scrolls, as the wheel alone does in a text window.
    if (event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier) || event->angleDelta().y() == 0) {
        // Horizontal turns also scroll, since only vertical turns zoom.
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    event->accept();
    if (!HasPicture())
        return;
    // One notch of the wheel is 120; touchpads send smaller steps that add up to the same.
    const double factor = std::pow(1.25, event->angleDelta().y() / 120.0);
    // The zoom itself is left to whatever receives WheelZoom.
    emit WheelZoom(DevicePoint(event->position()), factor);
}

} // namespace corvane
