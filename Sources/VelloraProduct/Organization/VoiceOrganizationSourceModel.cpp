/*
 * Loads the transcript behind one organization receipt, page by page, with the instructions
 * revision that the receipt names. load() reads the instructions and then the first page, and
 * loadMore() appends the pages after it. Both do nothing unless the library is local, and failures
 * become status text instead of leaving the model.
 */
#include "VelloraProduct/Organization/VoiceOrganizationSourceModel.h"

#include "VelloraProduct/Notes/NotesHost.h"
#include "VelloraProduct/Notes/VoiceWork.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraSessionCore/VoiceJournalError.h"
#include "VelloraSupport/Error.h"

#include <QSet>

namespace vellora {

VoiceOrganizationSourceModel::VoiceOrganizationSourceModel(NotesHost& notes, VoiceOrganizationReceipt receipt, QObject* parent)
    : QObject(parent), m_notes(&notes), m_alive(notes.object()), m_receipt(std::move(receipt)) {}

// m_alive is tested first, so m_notes is not followed once the host's object is gone. The loading
// methods rely on this check.
bool VoiceOrganizationSourceModel::isLocal() const { return m_alive && m_notes->isLocal(); }

QList<SourceTurnRow> VoiceOrganizationSourceModel::items() const {
    // A set, so that marking the turns the receipt cites takes one lookup per row.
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

void VoiceOrganizationSourceModel::load() {
    if (!isLocal()) return;
    try {
        LocalNotesStore& store = m_notes->localStore();
        store.open();
        m_instructions = store.voiceInstructions(m_receipt.instructionRevision);
        Q_EMIT changed();
    } catch (const std::exception& error) {
        m_status = sentenceOf(error);
        Q_EMIT changed();
    }
    // Runs even when the instructions could not be read; the transcript does not depend on them.
    loadMore();
}

void VoiceOrganizationSourceModel::loadMore() {
    if (!isLocal()) return;
    // Paging continues from the sequence of the last item held; -1 stands for no item yet.
    const qint64 bound = m_items.empty() ? -1 : m_items.back().sequence;
    try {
        const auto pageItems = m_notes->localStore().voiceItems(m_receipt.sessionID, bound, page);
        m_items.insert(m_items.end(), pageItems.begin(), pageItems.end());
        // A full page counts as a sign of more. If the transcript ends exactly on a page boundary,
        // the next call adds nothing and clears the flag.
        m_more = qint64(pageItems.size()) == page;
    } catch (const VoiceJournalError& error) {
        m_status = error.kind() == VoiceJournalError::Kind::missing ? sessionDeletedMessage : error.description();
    } catch (const std::exception& error) {
        m_status = sentenceOf(error);
    }
    Q_EMIT changed();
}

} // namespace vellora
