#pragma once

#include "app/ui/zoom_filter.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <optional>

namespace corvane {

// The view of the main window: shows a picture magnified or reduced, scrolls it, and lets the
// user zoom and select in it with the mouse.
//
// Everything is measured in device pixels: at 100 % one pixel of the picture is one pixel of
// the screen, also on a HiDPI screen, so a drawing rendered for the window is sharp there.
//
// The picture may be larger than the image the view holds: a drawing zoomed beyond the size a
// bitmap may have is rendered one region at a time. The view then holds the image of one region
// of the whole picture, at its place, and shows the background elsewhere until the window
// renders the region that has come into sight.
class PictureView : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum class Mode { Scroll, Zoom, Select };

    explicit PictureView(QWidget *parent = nullptr);
    ~PictureView() override;

    // A new picture: `image` is the whole of it, or the region of a larger picture of
    // `contentSize` whose top left corner is `origin`. Zoom and scroll position are set with it
    // in one step, so the picture is never shown at a moment's wrong place.
    void SetPicture(const QImage &image, double zoomPercent = 100, QPoint scroll = {});
    void SetPicture(const QImage &image, QSize contentSize, QPoint origin, double zoomPercent, QPoint scroll);
    // The same, placing the picture point `content` (pixels of the whole picture at 100 %) at
    // the view point `at` (device pixels): a picture rendered at another scale replaces the old
    // one without the drawing moving under the pointer.
    void SetPictureAround(const QImage &image, QSize contentSize, QPoint origin, double zoomPercent, QPointF content,
                          QPointF at);
    // Another region of the same picture at the same zoom.
    void SetRegion(const QImage &image, QPoint origin);
    void ClearPicture();

    bool HasPicture() const { return !m_image.isNull(); }
    const QImage &Image() const { return m_image; }
    QSize ContentSize() const { return m_contentSize; }
    QPoint ImageOrigin() const { return m_origin; }
    bool ShowsRegion() const { return m_image.size() != m_contentSize || !m_origin.isNull(); }

    double ZoomPercent() const { return m_zoom * 100; }
    // Magnifies or reduces the picture, keeping the picture point under `anchor` (a point of
    // the view in device pixels; the centre when not given) where it is.
    void SetZoomPercent(double percent, std::optional<QPointF> anchor = std::nullopt);

    QPoint ScrollPosition() const;
    void SetScrollPosition(QPoint position);

    // The client area in device pixels.
    QSize ClientSize() const;
    // The client area without scroll bars: what a picture is fitted into.
    QSize FitSize() const;
    qreal DeviceRatio() const;

    // The picture point (in pixels of the whole picture at 100 %) under a point of the view, and
    // back; the view point is in device pixels from the client area's corner.
    QPointF ContentPointAt(QPointF viewPoint) const;
    QPointF ViewPointOf(QPointF contentPoint) const;
    // The part of the whole picture in sight, in picture pixels.
    QRect VisibleContentRect() const;

    void SetMode(Mode mode);
    Mode ViewMode() const { return m_mode; }

    // While work runs the cursor shows it, over the cursor of the mode.
    void SetBusy(bool busy);

    void SetBackground(const QColor &colour);
    QColor Background() const { return m_background; }

    void SetZoomFilter(ZoomFilter filter);
    ZoomFilter Filter() const { return m_filter; }

    // When set, clicks of the zoom mode are reported through ZoomClicked and ZoomRectangle and
    // left to the window (a drawing zooms by rendering again instead of magnifying pixels).
    void SetZoomClicksHandledOutside(bool outside) { m_zoomOutside = outside; }

    // The rectangle of the select mode, in picture pixels; empty when there is none.
    QRect Selection() const { return m_selection; }
    void ClearSelection();

    // Whether the filtered picture of the current zoom is being shown (the delayed filter has
    // caught up); for tests and the status of slow screens.
    bool FilterSettled() const;

signals:
    // The picture pixel under the pointer moved; `content` is in pixels of the whole picture.
    void PointerMoved(QPointF content);
    // The view scrolled or zoomed by itself (scroll bars, dragging, clicks of the zoom mode).
    void ViewChanged();
    // A click of the zoom mode when clicks are handled outside; `viewPoint` in device pixels.
    void ZoomClicked(QPointF viewPoint, Qt::MouseButton button);
    // A rectangle dragged in the zoom mode when clicks are handled outside, in picture pixels.
    void ZoomRectangle(QRectF content);
    // The wheel turned over the view: `factor` > 1 zooms in about `viewPoint`.
    void WheelZoom(QPointF viewPoint, double factor);
    void SelectionChanged(QRect selection);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct Layout {
        QPointF offset; // where the picture's corner is when it is narrower than the view
        QSizeF shown;   // the whole picture's size on screen
    };
    Layout CurrentLayout() const;
    void UpdateScrollBars();
    void ApplyCursor();
    QPointF DevicePoint(QPointF logical) const { return logical * DeviceRatio(); }
    void PictureChanged();
    void ScheduleFilter();
    void ComputeFilter();
    void EndDrag();

    QImage m_image;
    QSize m_contentSize;
    QPoint m_origin;
    double m_zoom = 1.0;
    Mode m_mode = Mode::Scroll;
    QColor m_background;
    ZoomFilter m_filter = ZoomFilter::None;
    bool m_zoomOutside = false;
    bool m_settingPicture = false;
    bool m_busy = false;

    // What the mouse is doing.
    enum class Drag { None, Pan, Zoom, Select };
    Drag m_drag = Drag::None;
    Qt::MouseButton m_dragButton = Qt::NoButton;
    QPointF m_pressPoint;  // device pixels
    QPoint m_pressScroll;
    bool m_dragMoved = false;
    QRect m_selection;
    QRectF m_zoomBand; // the rectangle of a zoom drag, device pixels

    // The delayed filter: the part in sight resized with the filter on another thread.
    struct FilteredPart;
    std::shared_ptr<FilteredPart> m_filtered;
    QTimer m_filterTimer;
    int m_filterGeneration = 0;
    QThreadPool m_filterPool; // one thread; waited for when the view goes
};

} // namespace corvane
