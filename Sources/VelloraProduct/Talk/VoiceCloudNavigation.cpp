/*
 * Checks that a requested page change carries exactly the fields its destination needs, so that a
 * surplus or missing one makes it invalid.
 */
#include "VelloraProduct/Talk/VoiceCloudNavigation.h"

#include <QUuid>
#include <algorithm>

namespace vellora {

bool VoiceCloudNavigation::isValid() const {
    switch (destination) {
    case Destination::notes:
    case Destination::sessions: return !noteId && !label;
    case Destination::note: return noteId && !QUuid::fromString(*noteId).isNull() && !label;
    case Destination::label: {
        if (noteId || !label) return false;
        // The length is taken before trimming, so surrounding spaces count.
        if (label->trimmed().isEmpty() || label->size() > 200) return false;
        return std::none_of(label->begin(), label->end(), [](QChar c) { return c.unicode() < 0x20; });
    }
    }
    return false;
}

} // namespace vellora
