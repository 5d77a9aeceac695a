// Edits of drafts and the confirmation before work is discarded.
#include "VelloraProduct/Models/Notes/NotesModel.h"

#include "VelloraPlatform/AlertPresenter.h"
#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Models/Organization/VoiceOrganizationModel.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraSupport/Utf8.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace vellora {

// Takes one field's new text into the selected note's draft. False means nothing was changed: no
// draft is open, the note is in Trash, or an action, label change or deletion is running that
// could overwrite the edit.
bool NotesModel::edit(NoteField::Value field, const QString& value) {
    if (!selection()) return false;
    const QString id = *selection();
    const auto found = drafts().find(id);
    if (found == drafts().end()) return false;
    if (found->second.base.deletedAt || noteActions().contains(id) || m_labelBusy || m_deletionInFlight) return false;
    m_library.edit(id, field, value);
    return true;
}

bool NotesModel::hasUnsavedDrafts() {
    if (m_library.hasDirtyDrafts()) return true;
    // Organization instructions being edited count as unsaved work too, so they also hold up
    // confirmDiscard and renameLabel.
    return organization().instructionsDirty();
}

// Returns a copy, so later edits do not show in it and the caller may keep it across changes to
// the drafts.
std::optional<NoteDraft> NotesModel::currentDraft() const {
    if (!selection()) return std::nullopt;
    const auto found = drafts().find(*selection());
    if (found == drafts().end()) return std::nullopt;
    return found->second;
}

// Makes a title from the first non-empty line, without its leading Markdown marker and cut to at
// most 80 characters. Text with nothing left gives "Untitled".
QString NotesModel::title(const QString& text) {
    // The marker must be followed by white space and is matched at the start only: "## 12. Plan"
    // becomes "12. Plan", and "#plan" stays whole.
    static const QRegularExpression marker(QStringLiteral("^\\s*(#{1,6}|>|[-*+]|\\d{1,3}[.)])\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    const QStringList lines = utf8::nonEmptyLines(text);
    if (lines.isEmpty()) return QStringLiteral("Untitled");
    QString line = lines.first();
    line.remove(marker);
    auto trimBlanks = [](QString value) {
        qsizetype start = 0, end = value.size();
        while (start < end && (value[start] == QLatin1Char(' ') || value[start] == QLatin1Char('\t'))) ++start;
        while (end > start && (value[end - 1] == QLatin1Char(' ') || value[end - 1] == QLatin1Char('\t'))) --end;
        return value.mid(start, end - start);
    };
    line = trimBlanks(line);
    if (line.isEmpty()) return QStringLiteral("Untitled");
    // Characters are user-perceived: count grapheme clusters, not UTF-16 units.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    std::vector<qsizetype> boundaries;
    // Collects where each cluster starts, leaving out the end of the line, so the number of
    // entries is the number of characters.
    for (qsizetype at = 0; at >= 0 && at < line.size(); at = finder.toNextBoundary()) boundaries.push_back(at);
    if (boundaries.size() <= 80) return line;
    // Entry 79 is the start of the 80th character. A line of 81 therefore keeps 79 and the
    // ellipsis makes 80; trimming again avoids a blank before the ellipsis.
    return trimBlanks(line.left(boundaries[79])) + QStringLiteral("\u2026");
}

// ---- Confirmation before quit, close and sign-out --------------------------------

std::optional<VoiceBusyNotice> VoiceBusyNotice::forWork(RunningVoiceWork work, const QString& action) {
    // The action is put into the middle of sentences, so "Quit" reads "before you quit".
    const QString word = action.toLower();
    switch (work) {
    case RunningVoiceWork::none:
        // Nothing is running, so there is no notice and the caller may go on. The notices below
        // offer no button to proceed, which makes confirmDiscard refuse for each kind of running
        // work.
        return std::nullopt;
    case RunningVoiceWork::conversation:
        return VoiceBusyNotice{QStringLiteral("A conversation is still running"),
                               QStringLiteral("End the conversation before you ") + word
                                   + QStringLiteral(". It keeps running and using Pro credits until you end it; your "
                                                    "notes are already saved."),
                               QStringLiteral("Return to conversation"), std::nullopt};
    case RunningVoiceWork::conversationEnding:
        return VoiceBusyNotice{QStringLiteral("The conversation is ending"),
                               QStringLiteral("Vellora is telling the service that the conversation ended so it stops "
                                              "billing. This takes a few seconds; ")
                                   + word + QStringLiteral(" once it has settled."),
                               QStringLiteral("OK"), std::nullopt};
    case RunningVoiceWork::cloudRecording:
        return VoiceBusyNotice{QStringLiteral("A cloud recording is still running"),
                               QStringLiteral("Stop the recording and let its note save before you ") + word
                                   + QStringLiteral(". It uses Pro credits until you stop it."),
                               QStringLiteral("Return to recording"), std::nullopt};
    case RunningVoiceWork::recording:
        return VoiceBusyNotice{QStringLiteral("A recording is still in progress"),
                               QStringLiteral("Stop the recording and let its note finish saving before you ") + word
                                   + QStringLiteral(". Your saved audio can be recovered from Sessions after an interruption."),
                               QStringLiteral("Return to recording"), std::nullopt};
    }
    // Reached only by a value outside the enumeration, which is treated as no work.
    return std::nullopt;
}

// Asks for the running work anew at each call; confirmDiscard needs this, as the answer can change
// while an alert is open.
std::optional<VoiceBusyNotice> NotesModel::voiceBusyNotice(const QString& action) {
    return VoiceBusyNotice::forWork(m_voiceWork.running(), action);
}

int NotesModel::runAlert(const QString& message, const QString& text, const QStringList& buttons) {
    // Without a presenter the answer is 0, the first button. In both alerts of confirmDiscard that
    // is the one that stays, so drafts are not discarded unasked.
    if (!m_platform.alerts) return 0;
    return m_platform.alerts->run(ModalAlert{message, text, buttons});
}

// Returns true when the window may go: no voice work refuses, and there are no unsaved drafts or
// the user chose to discard them. It discards nothing itself.
bool NotesModel::confirmDiscard(const QString& action) {
    const QString word = action.toLower();
    // An alert runs a modal loop in which voice work may start; every answer
    // is checked against the state after the alert.
    for (;;) {
        if (const auto notice = voiceBusyNotice(action)) {
            QStringList buttons{notice->stay};
            if (notice->proceed) buttons.append(*notice->proceed);
            const int chosen = runAlert(notice->title, notice->text, buttons);
            // Buttons are numbered from 0, so 1 is the second, which exists only if the notice
            // offers it. Any other answer opens the capture section, where the work can be ended.
            if (!(notice->proceed && chosen == 1)) {
                m_navigation.setSection(QStringLiteral("capture"));
                return false;
            }
        }
        if (!hasUnsavedDrafts()) return true;
        const int chosen = runAlert(QStringLiteral("You have unsaved changes"),
                                    QStringLiteral("Drafts are held in this window. Keep it open to save or copy them "
                                                   "before ")
                                        + word + QStringLiteral("."),
                                    {QStringLiteral("Keep window open"), QStringLiteral("Discard drafts and ") + word});
        if (chosen != 1) return false;
        // Voice work that began while the drafts alert was open still refuses.
        if (!voiceBusyNotice(action)) return true;
    }
}

} // namespace vellora
