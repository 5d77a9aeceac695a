/*
 * Decides when the main window is compact or full and computes the frames for both. Session
 * changes and the two commands go into WindowModeMachine, which updates its layout, remembered
 * frame and stay-full flag and returns an Effect; nothing here moves a window. The geometry
 * functions are plain arithmetic on rectangles.
 */
#include "VelloraProduct/Presenters/Window/WindowMode.h"

#include <algorithm>

namespace vellora {

namespace WindowGeometry {

namespace {
constexpr double compactWidth = 420;
double maxX(const QRectF& r) { return r.x() + r.width(); }
double maxY(const QRectF& r) { return r.y() + r.height(); }
} // namespace

QSizeF compactSize(CaptureKind kind) { return {compactWidth, kind == CaptureKind::talk ? 400.0 : 196.0}; }

QRectF compactFrame(CaptureKind kind, const QRectF& from, const std::optional<QRectF>& visible) {
    const QSizeF size = compactSize(kind);
    // The top-right corner stays put: from (100, 100) sized 1000 x 700, a kind other than talk
    // gets 420 x 196 at (680, 604).
    const QRectF frame(maxX(from) - size.width(), maxY(from) - size.height(), size.width(), size.height());
    return visible ? clamp(frame, *visible) : frame;
}

QRectF fullFrame(const std::optional<QRectF>& restoring, const QRectF& compact, const std::optional<QRectF>& visible,
                 QSizeF minimum, QSizeF standard) {
    QRectF frame = restoring.value_or(
        QRectF(maxX(compact) - standard.width(), maxY(compact) - standard.height(), standard.width(), standard.height()));
    // Growing to the minimum keeps the bottom-left corner. The clamp comes last, so small bounds
    // can still cut the frame below the minimum.
    frame.setSize({std::max(frame.width(), minimum.width()), std::max(frame.height(), minimum.height())});
    return visible ? clamp(frame, *visible) : frame;
}

QRectF clamp(const QRectF& frame, const QRectF& bounds) {
    const double width = std::min(frame.width(), bounds.width());
    const double height = std::min(frame.height(), bounds.height());
    // The width is already cut to the bounds, so the right limit is not left of the left one: 420
    // wide at x 1200 in 0 to 1440 moves to 1020.
    const double x = std::min(std::max(frame.x(), bounds.x()), maxX(bounds) - width);
    const double y = std::min(std::max(frame.y(), bounds.y()), maxY(bounds) - height);
    return {x, y, width, height};
}

} // namespace WindowGeometry

bool WindowModeMachine::Effect::operator==(const Effect& other) const {
    if (type != other.type) return false;
    switch (type) {
    case Kind::compact:
        return kind == other.kind && from == other.from;
    case Kind::switchKind:
        return kind == other.kind;
    case Kind::restore:
        return remembered == other.remembered;
    case Kind::none:
        return true;
    }
    return true;
}

WindowModeMachine::Effect WindowModeMachine::running(const std::optional<RunningSession>& session, const QRectF& frame) {
    if (m_layout.isFull()) {
        if (!session) {
            m_fullFrame.reset();
            m_stayFull = false;
            return Effect::none();
        }
        if (m_stayFull || !session->capturing) return Effect::none();
        m_layout = WindowLayout::compactFor(session->kind);
        m_fullFrame = frame;
        return Effect::compact(session->kind, frame);
    }
    if (!session) {
        const std::optional<QRectF> remembered = m_fullFrame;
        m_layout = WindowLayout::full();
        m_fullFrame.reset();
        m_stayFull = false;
        return Effect::restore(remembered);
    }
    // Once compact, capturing is no longer looked at: the window stays so until the session is
    // gone or showFull() is called.
    if (session->kind == m_layout.kind) return Effect::none();
    m_layout = WindowLayout::compactFor(session->kind);
    return Effect::switchTo(session->kind);
}

WindowModeMachine::Effect WindowModeMachine::showCompact(std::optional<CaptureKind> kind, const QRectF& frame) {
    if (!kind || m_layout.compact) return Effect::none();
    // Cleared first, or running() would refuse to go compact.
    m_stayFull = false;
    return running(RunningSession{*kind, true}, frame);
}

WindowModeMachine::Effect WindowModeMachine::showFull() {
    if (m_layout.isFull()) return Effect::none();
    const std::optional<QRectF> remembered = m_fullFrame;
    m_layout = WindowLayout::full();
    m_fullFrame.reset();
    // Without this the next running() call for a capturing session would shrink the window again.
    m_stayFull = true;
    return Effect::restore(remembered);
}

} // namespace vellora
