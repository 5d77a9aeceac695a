#pragma once

#include "VelloraProduct/Models/Notes/WindowLayout.h"

#include <QRectF>
#include <QSizeF>
#include <optional>

namespace vellora {

// What runs now: its kind, and whether it is live and can be stopped.
struct RunningSession {
    CaptureKind kind = CaptureKind::record;
    bool capturing = false;

    bool operator==(const RunningSession&) const = default;
};

// Frames here are screen rectangles with the origin at the bottom left and
// y growing upwards: x() and y() are the bottom-left corner, x() + width()
// the right edge and y() + height() the top edge. The window controller
// converts from and to Qt's top-left screen coordinates.
namespace WindowGeometry {

QSizeF compactSize(CaptureKind kind);
// The compact frame keeps the top-right corner of `from`, moved into
// `visible` when one is given.
QRectF compactFrame(CaptureKind kind, const QRectF& from, const std::optional<QRectF>& visible);
// The full frame: `restoring` or, without it, `standard` at the compact
// frame's top-right corner; at least `minimum`, then moved into `visible`.
QRectF fullFrame(const std::optional<QRectF>& restoring, const QRectF& compact, const std::optional<QRectF>& visible,
                 QSizeF minimum, QSizeF standard);
// Shrinks `frame` to the bounds when larger and moves it inside them.
QRectF clamp(const QRectF& frame, const QRectF& bounds);

} // namespace WindowGeometry

// Decides, from what runs and the user's two commands, which layout the
// main window takes and what the controller must do to get there. A plain
// value owned by one window controller; main thread only.
class WindowModeMachine {
public:
    struct Effect {
        enum class Kind { compact, switchKind, restore, none };
        Kind type = Kind::none;
        CaptureKind kind = CaptureKind::record; // compact, switchKind
        QRectF from;                            // compact: the full frame left
        std::optional<QRectF> remembered;       // restore

        static Effect none() { return {}; }
        static Effect compact(CaptureKind kind, const QRectF& from) { return {Kind::compact, kind, from, {}}; }
        static Effect switchTo(CaptureKind kind) { return {Kind::switchKind, kind, {}, {}}; }
        static Effect restore(std::optional<QRectF> frame) { return {Kind::restore, CaptureKind::record, {}, frame}; }

        bool operator==(const Effect& other) const;
    };

    Effect running(const std::optional<RunningSession>& session, const QRectF& frame);
    Effect showCompact(std::optional<CaptureKind> kind, const QRectF& frame);
    Effect showFull();

    const WindowLayout& layout() const noexcept { return m_layout; }
    const std::optional<QRectF>& fullFrame() const noexcept { return m_fullFrame; }
    bool stayFull() const noexcept { return m_stayFull; }

    bool operator==(const WindowModeMachine&) const = default;

private:
    WindowLayout m_layout = WindowLayout::full();
    std::optional<QRectF> m_fullFrame;
    bool m_stayFull = false;
};

} // namespace vellora
