// Drafts, their saving and the confirmation before work is discarded.
#include "VelloraProduct/Notes/NotesModel.h"

#include "VelloraPlatform/AlertPresenter.h"
#include "VelloraProduct/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Organization/VoiceOrganizationModel.h"
#include "VelloraProduct/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Store/LocalNotesWorker.h"
#include "VelloraProduct/Talk/CloudTalkModel.h"

#include "NotesLib/NotesAPIError.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <algorithm>

namespace vellora {

bool NotesModel::edit(NoteField field, const QString& value) {
    if (!selection()) return false;
    const QString id = *selection();
    const auto found = drafts().find(id);
    if (found == drafts().end()) return false;
    if (found->second.base.deletedAt || noteActions().contains(id) || m_labelBusy || m_deletionInFlight) return false;
    NoteDraft draft = found->second;
    switch (field) {
    case NoteField::title:
        if (draft.title == value) return true;
        draft.title = value;
        break;
    case NoteField::body:
        if (draft.body == value) return true;
        draft.body = value;
        break;
    case NoteField::labels:
        if (draft.labelsText == value) return true;
        draft.labelsText = value;
        draft.labelsEdited = true;
        break;
    }
    draft.generation += 1;
    draft.retryKey = NoteDraft::newRetryKey();
    const bool failed = draft.status.startsWith(draft_status::notSavedPrefix);
    draft.status = draft_status::unsaved;
    if (isLocal() && !draft.conflict) {
        if (failed) {
            // A library that just failed (busy, full) is not asked again on
            // every key: the failure stays shown with Retry Save, and the
            // edits are saved after a pause, as in the cloud.
            draft.status = found->second.status;
            storeDraft(id, std::move(draft));
            scheduleSave(id);
            return true;
        }
        // Each edit is saved, in order, one save after the other. The edited
        // draft is held until its save's outcome replaces it, so that its row
        // hears of the edit once (draftChanged); the editor, which compares
        // what it shows with the draft, reads the held draft at once.
        m_localEdits[id].push_back(LocalEdit{draft.generation, draftInput(draft)});
        m_library.holdDraft(id, std::move(draft));
        if (!m_localSaves.count(id)) saveLocalDraft(id);
        return true;
    }
    storeDraft(id, std::move(draft));
    if (!isLocal()) scheduleSave(id);
    return true;
}

void NotesModel::scheduleSave(const QString& id) {
    // A timer owned by the model, not a suspended task: cancelling or
    // destroying it leaves nothing waiting, and it never fires into a model
    // that is gone.
    auto timer = std::make_unique<QTimer>();
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(true);
    connect(timer.get(), &QTimer::timeout, this, [this, id] {
        const auto pending = m_saves.find(id);
        if (pending == m_saves.end()) return;
        // The timer is deleted later: this slot runs inside its signal.
        pending->second.release()->deleteLater();
        m_saves.erase(pending);
        [](QPointer<NotesModel> model, QString id) -> QCoro::Task<> {
            if (model) co_await model->save(id);
        }(QPointer<NotesModel>(this), id);
    });
    timer->start(saveDelayMilliseconds);
    m_saves[id] = std::move(timer);
}

QCoro::Task<> NotesModel::save(QString id) {
    m_saves.erase(id);
    if (isLocal()) {
        co_await saveLocalDraft(id);
        co_return;
    }
    co_await saveCloudDraft(id);
}

QCoro::Task<> NotesModel::saveCloudDraft(QString id) {
    const auto found = drafts().find(id);
    if (found == drafts().end() || !found->second.dirty() || found->second.conflict || m_library.saving().contains(id)
        || noteActions().contains(id) || needsSignIn())
        co_return;
    const qint64 generation = found->second.generation;
    const QUuid account = m_account.generation();
    setSaving(id, true);
    m_library.setDraftStatus(id, draft_status::saving);
    cutOffLoads();
    const notes::NoteInput input = draftInput(found->second);
    const QString key = found->second.retryKey;
    QPointer<NotesModel> self(this);
    std::optional<notes::Note> saved;
    std::exception_ptr failure;
    try {
        const notes::NotesClient client = m_service.notes();
        saved = co_await client.update(id, input, key);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (m_account.generation() != account) {
        setSaving(id, false);
        co_return;
    }
    const auto current = drafts().find(id);
    if (current != drafts().end()) {
        if (saved) {
            cutOffLoads();
            NoteDraft draft = current->second;
            draft.base = *saved;
            draft.savedGeneration = generation;
            draft.conflict.reset();
            if (draft.generation == generation) {
                draft.status = draft_status::saved;
                draft.labelsEdited = false;
                draft.labelsText = saved->labels.join(QStringLiteral(", "));
            } else {
                draft.status = draft_status::unsaved;
            }
            const bool stillDirty = draft.dirty();
            storeDraft(id, std::move(draft));
            replaceListed(*saved);
            if (stillDirty) scheduleSave(id);
        } else {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                applySaveFailure(id, error);
            } catch (...) {}
        }
    }
    setSaving(id, false);
}

void NotesModel::applySaveFailure(const QString& id, const std::exception& error) {
    const auto found = drafts().find(id);
    if (found == drafts().end()) return;
    const auto* api = dynamic_cast<const notes::NotesAPIError*>(&error);
    std::optional<notes::Note> current = api ? api->currentNote() : std::nullopt;
    if (current) {
        NoteDraft draft = found->second;
        draft.conflict = std::move(current);
        draft.status = draft_status::conflict;
        storeDraft(id, std::move(draft));
        setConflictID(id);
        return;
    }
    const QString sentence = safeMessage(error);
    const auto again = drafts().find(id);
    if (again == drafts().end()) return;
    NoteDraft draft = again->second;
    draft.status = draft_status::notSavedPrefix + sentence;
    storeDraft(id, std::move(draft));
}

QCoro::Task<> NotesModel::saveLocalDraft(QString id) {
    QPointer<NotesModel> self(this);
    // One save of a note at a time, so that each is based on the revision
    // the one before it made: wait for the running one first.
    for (auto running = m_localSaves.find(id); running != m_localSaves.end(); running = m_localSaves.find(id)) {
        const std::shared_ptr<SharedTaskNotifier> done = running->second;
        co_await qCoro(done.get(), &SharedTaskNotifier::finished);
        if (!self) co_return;
    }
    const auto found = drafts().find(id);
    if (found == drafts().end() || !found->second.dirty() || found->second.conflict) co_return;
    const auto done = std::make_shared<SharedTaskNotifier>();
    m_localSaves[id] = done;
    setSaving(id, true);
    const QUuid account = m_account.generation();
    // The edits queued meanwhile, each on the revision the save before it
    // made; with none queued, the draft as it stands.
    for (;;) {
        const auto draft = drafts().find(id);
        if (draft == drafts().end() || !draft->second.dirty() || draft->second.conflict) break;
        LocalEdit next{draft->second.generation, draftInput(draft->second)};
        if (auto queued = m_localEdits.find(id); queued != m_localEdits.end() && !queued->second.empty()) {
            next = std::move(queued->second.front());
            queued->second.pop_front();
        }
        next.input.baseRevision = draft->second.base.revision;
        const qint64 generation = next.generation;
        std::optional<notes::Note> saved;
        std::exception_ptr failure;
        try {
            saved = co_await localNotes().update(id, std::move(next.input), std::nullopt);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self) {
            Q_EMIT done->finished();
            co_return;
        }
        if (m_account.generation() != account) break;
        if (saved) {
            applyLocalSave(id, *saved, generation);
            continue;
        }
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            applySaveFailure(id, error);
        } catch (...) {}
        break;
    }
    // After a failure the draft holds every queued edit: the next save saves
    // it whole.
    m_localEdits.erase(id);
    setSaving(id, false);
    m_localSaves.erase(id);
    Q_EMIT done->finished();
}

void NotesModel::applyLocalSave(const QString& id, const notes::Note& saved, qint64 generation) {
    const auto found = drafts().find(id);
    if (found == drafts().end()) return;
    const auto listed = m_library.noteIndex().find(id);
    const bool labelsMoved = !listed || notes()[*listed].labels != saved.labels;
    NoteDraft draft(saved);
    if (found->second.generation != generation) {
        // Edited while it was saved: the texts typed since stay, on the
        // revision just saved.
        draft = found->second;
        draft.base = saved;
        draft.savedGeneration = generation;
    }
    // The note first: its row then shows the saved note and its draft
    // together, and the draft's change after it is no change of the row.
    m_library.placeDraft(id, draft);
    replaceListed(saved);
    storeDraft(id, std::move(draft));
    // The label list follows the list the user sees, which now holds the
    // committed note; it is the store's list of those same notes, and only a
    // change of this note's labels can change it.
    if (labelsMoved) setLabels(LocalNotesStore::labels(notes()));
}

notes::NoteInput NotesModel::draftInput(const NoteDraft& draft) {
    notes::NoteInput input;
    input.title = draft.title;
    input.bodyMarkdown = draft.body;
    if (draft.labelsEdited) {
        QStringList labels;
        for (const QString& piece : draft.labelsText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString trimmed = piece.trimmed();
            if (!trimmed.isEmpty() && !labels.contains(trimmed)) labels.append(trimmed);
        }
        std::sort(labels.begin(), labels.end());
        input.labels = labels;
    }
    input.baseRevision = draft.base.revision;
    return input;
}

void NotesModel::resolveConflict(const QString& id, bool keepDraft) {
    const auto found = drafts().find(id);
    if (found == drafts().end() || !found->second.conflict) return;
    const notes::Note conflicting = *found->second.conflict;
    replaceListed(conflicting);
    setConflictID(std::nullopt);
    if (!keepDraft) {
        storeDraft(id, NoteDraft(conflicting));
        return;
    }
    NoteDraft draft = found->second;
    draft.base = conflicting;
    draft.conflict.reset();
    draft.retryKey = NoteDraft::newRetryKey();
    draft.status = draft_status::unsaved;
    storeDraft(id, std::move(draft));
    if (isLocal())
        saveLocalDraft(id);
    else
        scheduleSave(id);
}

bool NotesModel::hasUnsavedDrafts() {
    if (m_library.hasDirtyDrafts()) return true;
    return organization().instructionsDirty();
}

std::optional<NoteDraft> NotesModel::currentDraft() const {
    if (!selection()) return std::nullopt;
    const auto found = drafts().find(*selection());
    if (found == drafts().end()) return std::nullopt;
    return found->second;
}

QString NotesModel::title(const QString& text) {
    static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\v\\f\\r\\x{0085}\\x{2028}\\x{2029}]"));
    static const QRegularExpression marker(QStringLiteral("^\\s*(#{1,6}|>|[-*+]|\\d{1,3}[.)])\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    const QStringList lines = text.split(lineBreaks, Qt::SkipEmptyParts);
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
    for (qsizetype at = 0; at >= 0 && at < line.size(); at = finder.toNextBoundary()) boundaries.push_back(at);
    if (boundaries.size() <= 80) return line;
    return trimBlanks(line.left(boundaries[79])) + QStringLiteral("\u2026");
}

// ---- Confirmation before quit, close and sign-out --------------------------------

std::optional<VoiceBusyNotice> VoiceBusyNotice::forWork(RunningVoiceWork work, const QString& action) {
    const QString word = action.toLower();
    switch (work) {
    case RunningVoiceWork::none:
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
    return std::nullopt;
}

std::optional<VoiceBusyNotice> NotesModel::voiceBusyNotice(const QString& action) {
    return VoiceBusyNotice::forWork(m_voiceWork.running(), action);
}

int NotesModel::runAlert(const QString& message, const QString& text, const QStringList& buttons) {
    if (!m_platform.alerts) return 0;
    return m_platform.alerts->run(ModalAlert{message, text, buttons});
}

bool NotesModel::confirmDiscard(const QString& action) {
    const QString word = action.toLower();
    // An alert runs a modal loop in which voice work may start; every answer
    // is checked against the state after the alert.
    for (;;) {
        if (const auto notice = voiceBusyNotice(action)) {
            QStringList buttons{notice->stay};
            if (notice->proceed) buttons.append(*notice->proceed);
            const int chosen = runAlert(notice->title, notice->text, buttons);
            if (!(notice->proceed && chosen == 1)) {
                setSection(QStringLiteral("capture"));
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
