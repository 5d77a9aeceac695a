/*
 * Matches a notice's place against the view on screen, expanding page groups by name.
 */
#include "VelloraProduct/Models/Notes/Notice.h"

namespace vellora {

namespace {
bool isLibraryList(const QString& page) {
    return page == QLatin1String("notes") || page == QLatin1String("trash") || page.startsWith(QLatin1String("label:"));
}
} // namespace

bool NoticePlace::showsAt(const NoticePlace& shown) const {
    if (kind == Kind::window) return true;
    if (kind == Kind::page && shown.kind == Kind::page) {
        // A libraryPages notice shows at "label:Work" and at "capture", but not at "sessions".
        if (id == libraryLists) return isLibraryList(shown.id);
        if (id == libraryPages) return isLibraryList(shown.id) || shown.id == QLatin1String("capture");
    }
    return *this == shown;
}

} // namespace vellora
