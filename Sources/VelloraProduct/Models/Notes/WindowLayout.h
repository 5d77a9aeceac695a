#pragma once

namespace vellora {

// The kind of session a compact capture window shows.
enum class CaptureKind { record, talk };

// The main window's layout: full, or compact for one capture kind.
struct WindowLayout {
    bool compact = false;
    CaptureKind kind = CaptureKind::record; // meaningful only when compact

    static WindowLayout full() { return {}; }
    static WindowLayout compactFor(CaptureKind kind) { return {true, kind}; }
    bool isFull() const noexcept { return !compact; }

    friend bool operator==(const WindowLayout& a, const WindowLayout& b) {
        return a.compact == b.compact && (!a.compact || a.kind == b.kind);
    }
};

} // namespace vellora
