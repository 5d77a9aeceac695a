/*
 * Keeps the edits as a row of steps with m_done as the border between done and undone ones.
 * record() drops the undone steps and appends or merges, while undo() and redo() move the border
 * by one and let turn() build the change. Callers must pass the text as it is before they apply
 * the returned change.
 */
#include "VelloraProduct/Presenters/Library/TextHistory.h"

namespace vellora {

void TextHistory::record(int position, QString removed, QStringView added) {
    m_steps.resize(m_done);
    const bool typed = removed.isEmpty() && added.size() == 1 && added != u'\n';
    const bool erased = added.isEmpty() && removed.size() == 1;
    if (m_mergeable && !m_steps.empty()) {
        Step& last = m_steps.back();
        // After "ab" typed at 3, only a character at 5 joins the run.
        if (typed && last.hidden.isEmpty() && position == last.position + last.shownSize) {
            ++last.shownSize;
            return;
        }
        // Backspace walks left: erasing "c" at 2, then "b" at 1, leaves one step hiding "bc" at 1.
        if (erased && last.shownSize == 0 && position + 1 == last.position) {
            last.hidden.prepend(removed);
            last.position = position;
            return;
        }
    }
    m_steps.push_back({position, std::move(removed), added.size()});
    m_done = m_steps.size();
    m_mergeable = typed || erased;
}

TextChange TextHistory::turn(Step& step, const QString& text, bool undoing) {
    QString shown = text.mid(step.position, step.shownSize);
    // With "b" replaced by "XY" at 1, undo reads "XY" from the text, returns b to XY, and keeps
    // "XY" with size 1 for redo.
    TextChange change = undoing ? TextChange{step.position, std::move(step.hidden), shown}
                                : TextChange{step.position, shown, std::move(step.hidden)};
    // Once turned, the side the text showed is the one it no longer shows.
    step.hidden = std::move(shown);
    step.shownSize = undoing ? change.removed.size() : change.added.size();
    return change;
}

std::optional<TextChange> TextHistory::undo(const QString& text) {
    m_mergeable = false;
    if (m_done == 0) return std::nullopt;
    return turn(m_steps[--m_done], text, true);
}

std::optional<TextChange> TextHistory::redo(const QString& text) {
    m_mergeable = false;
    if (m_done == m_steps.size()) return std::nullopt;
    return turn(m_steps[m_done++], text, false);
}

void TextHistory::clear() {
    m_steps.clear();
    m_done = 0;
    m_mergeable = false;
}

} // namespace vellora
