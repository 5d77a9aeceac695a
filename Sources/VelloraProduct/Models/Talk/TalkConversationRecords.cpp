/*
 * Holds the behaviour of the records that make up a conversation timeline: spoken lines and the
 * assistant's tool calls. A line keeps the received text beside its normalized form, and a change
 * combines its state with a few flags to decide its sentence, whether it can be undone and which
 * note to check. The sentences come from TalkActivityCopy, so the code here picks which one
 * applies.
 */
#include "VelloraProduct/Models/Talk/TalkConversationRecords.h"

#include "VelloraProduct/Models/Talk/TalkActivityCopy.h"
#include "VelloraProduct/Models/Talk/TalkTranscriptText.h"

#include <QStringList>

namespace vellora {

// The text member is declared before received, so it is normalized from the parameter before that
// parameter is moved away. Swapping the two declarations would normalize a moved-from string.
TalkLine::TalkLine(int id, VoiceTranscriptSpeaker speaker, QString received)
    : id(id), speaker(speaker), text(TalkTranscriptText::normalized(received)), received(std::move(received)) {}

void TalkLine::append(const QString& delta) {
    received += delta;
    // Normalizing the whole received text again, not just the delta, lets a pattern split across
    // two deltas be handled as one.
    text = TalkTranscriptText::normalized(received);
}

TalkChange::TalkChange(QString id, std::optional<VoiceCloudTool> tool, std::optional<QString> name, State state,
                       std::vector<NoteReference> notes, std::optional<QString> detail, TalkToolSubject subject,
                       std::optional<int> after, std::optional<QString> sourceSessionID)
    : id(std::move(id)), tool(tool), name(name ? *name : (tool ? tool->rawValue() : QStringLiteral("unknown"))), state(state),
      notes(std::move(notes)), detail(std::move(detail)), subject(std::move(subject)), after(after),
      sourceSessionID(std::move(sourceSessionID)) {}

QString TalkChange::stateName(State state) {
    switch (state) {
    case State::running:
        return QStringLiteral("running");
    case State::applied:
        return QStringLiteral("applied");
    case State::failed:
        return QStringLiteral("failed");
    case State::undone:
        return QStringLiteral("undone");
    case State::undoUnavailable:
        return QStringLiteral("undoUnavailable");
    }
    return {};
}

// Undo needs an applied change with a known tool and at least one touched note, and a running undo
// blocks a second one. A tool not listed here, including one added later, cannot be undone.
bool TalkChange::canUndo() const {
    using C = VoiceCloudTool::Case;
    if (state != State::applied || !tool || notes.empty() || undoing) return false;
    switch (tool->value()) {
    case C::createNote:
    case C::appendNote:
    case C::updateNote:
    case C::renameNote:
    case C::addLabels:
    case C::removeLabels:
    case C::trashNote:
    case C::restoreNote:
    case C::renameLabel:
    case C::deleteLabel:
    case C::pinNote:
    case C::editNote:
        return true;
    default:
        return false;
    }
}

QString TalkChange::title() const {
    QStringList titles;
    for (const NoteReference& note : notes) titles << note.title;
    return titles.join(u", ");
}

bool TalkChange::isRead() const { return tool && tool->reads(); }

std::optional<QString> TalkChange::noteToCheck() const {
    if (state == State::failed && (interrupted || unanswered)) return subject.noteID;
    return std::nullopt;
}

namespace {
QString withoutTrailingEllipsis(QString text) {
    if (text.endsWith(u'\u2026')) text.chop(1);
    return text;
}
} // namespace

QString TalkChange::activity() const {
    switch (state) {
    case State::running:
        return TalkActivityCopy::running(tool, subject);
    case State::failed:
        // Interrupted is tested before unanswered, so it wins when both flags are set.
        if (interrupted) return withoutTrailingEllipsis(TalkActivityCopy::running(tool, subject)) + u" was interrupted";
        if (unanswered) return withoutTrailingEllipsis(TalkActivityCopy::running(tool, subject)) + u" may not have gone through";
        return TalkActivityCopy::failed(tool, subject);
    case State::applied:
        if (unchanged) return TalkActivityCopy::unchanged(tool, subject);
        break;
    case State::undone:
    case State::undoUnavailable:
        // Undone changes keep the sentence of the finished call, and do so even if unchanged is
        // set.
        break;
    }
    return TalkActivityCopy::done(tool, subject, notes);
}

QString TalkEntry::id() const {
    if (const TalkLine* l = line()) return QStringLiteral("line-") + QString::number(l->id);
    return QStringLiteral("change-") + change()->id;
}

} // namespace vellora
