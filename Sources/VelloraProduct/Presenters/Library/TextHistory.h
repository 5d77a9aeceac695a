#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace vellora {

// One change of the text: at `position`, `removed` became `added`.
struct TextChange {
    int position = 0;
    QString removed;
    QString added;
};

// The edits of one note's text, with typing merged: undo walks back to the
// loaded text, redo forward again. `text` is the note's text as it stands,
// which holds the side of the next change that the history does not.
class TextHistory {
public:
    // At `position`, `removed` became `added` (which the text now shows).
    void record(int position, QString removed, QStringView added);
    std::optional<TextChange> undo(const QString& text); // the change to revert
    std::optional<TextChange> redo(const QString& text); // the change to apply again
    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_steps.size(); }
    void clear();
    // A pause or a caret move ends the current run of typing.
    void breakMerge() { m_mergeable = false; }

private:
    // A change keeps only the side the text does not show: what it removed
    // while it is done, what it added once undone. The other side stands in
    // the text at `position`, so a long paste is not held a second time.
    struct Step {
        int position = 0;
        QString hidden;
        qsizetype shownSize = 0;
    };
    TextChange turn(Step& step, const QString& text, bool undoing);

    std::vector<Step> m_steps;
    size_t m_done = 0;
    bool m_mergeable = false;
};

} // namespace vellora
