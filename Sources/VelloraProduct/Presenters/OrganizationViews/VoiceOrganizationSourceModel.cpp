/*
 * Loads what stood behind one change batch: first its instruction revision, then the conversation
 * in pages. Each reading starts on the store's own connection and is awaited by a coroutine that
 * checks the model still exists before touching it. Results and failures are kept in the model and
 * announced by one signal, and the sheet holder decides when the model is destroyed.
 */
#include "VelloraProduct/Presenters/OrganizationViews/VoiceOrganizationSourceModel.h"

#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Store/OwnConnection.h"
#include "VelloraSessionCore/VoiceJournalError.h"
#include "VelloraSupport/Error.h"

#include <QPointer>
#include <QSet>

namespace vellora {

// The notes model is held as a plain pointer beside a QPointer to its QObject, which turns null
// when that object is destroyed. The plain pointer may be followed only after that check, as
// isLocal() does.
VoiceOrganizationSourceModel::VoiceOrganizationSourceModel(NotesHost& notes, VoiceOrganizationReceipt receipt, QObject* parent)
    : QObject(parent), m_notes(&notes), m_alive(notes.object()), m_receipt(std::move(receipt)) {}

bool VoiceOrganizationSourceModel::isLocal() const { return m_alive && m_notes->isLocal(); }

QList<SourceTurnRow> VoiceOrganizationSourceModel::items() const {
    // A set, so marking the source turns does not search the receipt's list once for each item.
    const QSet<QString> sources(m_receipt.sourceItemIDs.begin(), m_receipt.sourceItemIDs.end());
    QList<SourceTurnRow> out;
    out.reserve(qsizetype(m_items.size()));
    for (const VoiceTranscriptItem& item : m_items)
        out.append({item.id, item.speaker == VoiceTranscriptSpeaker::user ? QStringLiteral("You") : QStringLiteral("Vellora"),
                    item.text, sources.contains(item.id)});
    return out;
}

QString VoiceOrganizationSourceModel::instructionsTitle() const {
    if (!m_instructions) return {};
    return QStringLiteral("Instructions \u00B7 Revision ") + QString::number(m_instructions->revision);
}

// The revision and the transcript pages are read beside the window, one
// after the other.
void VoiceOrganizationSourceModel::load() {
    if (!isLocal()) return;
    auto reading = [id = m_receipt.instructionRevision](LocalNotesStore& library) { return library.voiceInstructions(id); };
    QCoro::Task<VoiceInstructionRevision> read = onOwnConnection(m_notes->localStore().directory(), std::move(reading));
    // The lambda captures nothing: it is destroyed after this statement, while its parameters live
    // on in the coroutine's frame.
    [](QPointer<VoiceOrganizationSourceModel> self, QCoro::Task<VoiceInstructionRevision> read) -> QCoro::Task<> {
        std::optional<VoiceInstructionRevision> revision;
        QString failure;
        try {
            revision = co_await std::move(read);
        } catch (const std::exception& error) {
            failure = sentenceOf(error);
        }
        if (!self) co_return;
        // A missing revision does not stop the sheet: the failure becomes the status and the
        // transcript is still read below.
        if (revision)
            self->m_instructions = std::move(revision);
        else
            self->m_status = failure;
        Q_EMIT self->changed();
        self->loadMore();
    }(this, std::move(read));
}

void VoiceOrganizationSourceModel::loadMore() {
    if (!isLocal() || m_loadingMore) return;
    m_loadingMore = true;
    // Reading continues from the last sequence held: with items up to 99 the bound is 99, and -1
    // stands for none held yet.
    const qint64 bound = m_items.empty() ? -1 : m_items.back().sequence;
    auto reading = [id = m_receipt.sessionID, bound](LocalNotesStore& library) { return library.voiceItems(id, bound, page); };
    QCoro::Task<std::vector<VoiceTranscriptItem>> read = onOwnConnection(m_notes->localStore().directory(), std::move(reading));
    [](QPointer<VoiceOrganizationSourceModel> self, QCoro::Task<std::vector<VoiceTranscriptItem>> read) -> QCoro::Task<> {
        std::vector<VoiceTranscriptItem> pageItems;
        std::optional<QString> failure;
        try {
            pageItems = co_await std::move(read);
        } catch (const VoiceJournalError& error) {
            // The specific error is caught first, so a deleted conversation gets its own sentence
            // and not the general text.
            failure = error.kind() == VoiceJournalError::Kind::missing ? sessionDeletedMessage : error.description();
        } catch (const std::exception& error) {
            failure = sentenceOf(error);
        }
        if (!self) co_return;
        // Cleared on failure too, or no later page could be asked for. A failed page also leaves
        // the items and the "more" mark alone, so the next call repeats the same bound.
        self->m_loadingMore = false;
        if (failure) {
            self->m_status = *failure;
        } else {
            self->m_items.insert(self->m_items.end(), pageItems.begin(), pageItems.end());
            // With a page of 100, 100 items suggest more and 40 mean the end. A conversation of
            // exactly 100 needs one more, empty reading to find out.
            self->m_more = qint64(pageItems.size()) == page;
        }
        Q_EMIT self->changed();
    }(this, std::move(read));
}

bool OrganizationSourceSheet::close() {
    if (!m_model) return false;
    // The sheet's items may still read it during this event.
    m_model.release()->deleteLater();
    return true;
}

} // namespace vellora
