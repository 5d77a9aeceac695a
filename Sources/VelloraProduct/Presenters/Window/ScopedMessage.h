#pragma once

#include <QString>

namespace vellora {

// The notes model's one `message` as one place of the window shows it (a
// note's page, a settings pane): a message belongs to the place shown when
// it was published and goes once the user moves to another place, so that
// it never stands over a note or pane whose action it does not tell.
class ScopedMessage {
public:
    // The model published `message` (the same text again counts) while
    // `place` was shown.
    void published(const QString& message, const QString& place);
    // The user is now at `place`: a message of another place is forgotten.
    void moved(const QString& place);
    // Whether the model's current `message` shows at `place`.
    bool shows(const QString& message, const QString& place) const;

private:
    QString m_message;
    QString m_place;
    bool m_held = false;
};

} // namespace vellora
