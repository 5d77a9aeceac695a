#pragma once

#include <QSize>
#include <QString>

class QQuickWindow;

namespace vellora {

// The main window's frame: its title and the smallest size its layout
// takes.
struct NotesWindowChrome {
    static constexpr QSize minimumSize{800, 520};

    static void install(QQuickWindow& window, const QString& title);
};

} // namespace vellora
