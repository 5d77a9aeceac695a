/*
 * Reads one note's change batches from the local store a page at a time and turns them into rows
 * and labels. Attaching, a new note id, a different newest batch and a finished undo each start a
 * first-page reading, while older pages are appended to what is held. Readings are coroutines that
 * suspend while the store is read, so a counter tells a returning one whether a newer first page
 * has replaced it. Row actions look their batch up by sequence in the held entries, then hand it
 * to the organization model or the source sheet.
 */
#include "VelloraProduct/Presenters/OrganizationViews/NoteTalkHistoryModel.h"

#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Presenters/OrganizationViews/OrganizationChangeRow.h"
#include "VelloraProduct/Models/Organization/VoiceOrganizationModel.h"
#include "VelloraProduct/Store/OwnConnection.h"
#include "VelloraSupport/Error.h"

#include <QSet>
#include <limits>

namespace vellora {

namespace {
// Takes the front entry as the newest. An empty history gives nullopt, which differs from any
// sequence, so the first batch to arrive counts as a change.
std::optional<qint64> newestOf(const VoiceOrganizationModel& organization) {
    if (organization.history().empty()) return std::nullopt;
    return organization.history().front().sequence;
}
} // namespace

NoteTalkHistoryModel::NoteTalkHistoryModel(QObject* parent) : NotesView(parent) {}
NoteTalkHistoryModel::~NoteTalkHistoryModel() = default;

VoiceOrganizationModel* NoteTalkHistoryModel::organization() const { return m_notes ? &m_notes->organization() : nullptr; }

void NoteTalkHistoryModel::attach() {
    if (VoiceOrganizationModel* model = organization()) {
        // Recorded before following the signal, so a later signal with the same newest batch does
        // not repeat the load made below.
        m_newest = newestOf(*model);
        follow(model, &VoiceOrganizationModel::historyChanged, &NoteTalkHistoryModel::organizationHistoryChanged);
    }
    Q_EMIT changed();
    load(false);
}

void NoteTalkHistoryModel::setNoteID(const QString& id) {
    if (m_noteID == id) return;
    m_noteID = id;
    // The open sheet shows a batch of the previous note, so it goes before the new note is
    // announced.
    closeSource();
    Q_EMIT changed();
    load(false);
}

void NoteTalkHistoryModel::organizationHistoryChanged() {
    const auto newest = newestOf(*organization());
    if (newest != m_newest) {
        m_newest = newest;
        load(false);
        return;
    }
    Q_EMIT changed(); // the status text follows the model's
}

void NoteTalkHistoryModel::load(bool loadMore) { (void)read(loadMore); }

namespace {
// A page of the note's batches and whether each conversation they name,
// not known yet, is still stored.
struct HistoryReading {
    std::vector<VoiceOrganizationHistoryEntry> entries;
    QMap<QString, bool> sessions;
};
} // namespace

QCoro::Task<> NoteTalkHistoryModel::read(bool loadMore) {
    VoiceOrganizationModel* model = organization();
    if (!model || m_noteID.isEmpty()) co_return;
    if (!m_notes->isLocal()) {
        // Raising the counter makes a reading still in flight drop its page on return. That
        // reading then leaves before it clears the loading flag, so the flag is cleared here.
        ++m_reading;
        m_loading = false;
        m_entries.clear();
        Q_EMIT changed();
        co_return;
    }
    // A first page makes the pages asked for before it moot; an older page
    // already asked for is not asked again.
    if (loadMore && m_loading) co_return;
    // An older page keeps the current number, so it is dropped only when a first page starts after
    // it.
    if (!loadMore) ++m_reading;
    m_loading = true;
    const quint64 reading = m_reading;
    std::optional<qint64> bound;
    // The oldest entry held sets the bound: with 9, 8 and 7 held, 7 is passed. Without a bound the
    // largest qint64 is passed instead, which limits nothing.
    if (loadMore && !m_entries.empty()) bound = m_entries.back().sequence;
    // An older page checks only the conversations not seen before.
    QSet<QString> known;
    // For a first page this set stays empty, so its conversations are looked up again and one
    // deleted meanwhile is noticed.
    if (loadMore)
        for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it) known.insert(it.key());
    const QPointer<NoteTalkHistoryModel> self(this);
    HistoryReading page;
    std::optional<QString> failure;
    try {
        // Captures copies only, so the reading uses nothing of this object, which may change or be
        // destroyed before it ends.
        auto pageOf = [noteID = m_noteID, bound, known](LocalNotesStore& library) {
            HistoryReading out;
            out.entries = library.organizationHistory(std::nullopt, noteID, bound.value_or(std::numeric_limits<qint64>::max()),
                                                      VoiceOrganizationModel::historyPage);
            for (const VoiceOrganizationHistoryEntry& held : out.entries) {
                const QString& session = held.receipt.sessionID;
                // Several batches can name the same conversation; it is looked up once per page.
                if (known.contains(session) || out.sessions.contains(session)) continue;
                out.sessions.insert(session, VoiceOrganizationModel::sessionStored(library, session));
            }
            return out;
        };
        QCoro::Task<HistoryReading> pending = onOwnConnection(m_notes->localStore().directory(), std::move(pageOf));
        page = co_await std::move(pending);
    } catch (const std::exception& error) {
        failure = sentenceOf(error);
    }
    // The object is tested first, since its counter can be read only while it exists.
    if (!self || m_reading != reading) co_return;
    m_loading = false;
    // A failure keeps the entries and the "more" mark as they were, so the rows stay and the same
    // page can be asked for again.
    if (failure) {
        m_message = *failure;
        Q_EMIT changed();
        co_return;
    }
    // A full page is taken to mean that older ones may follow. If the batches end exactly at a
    // page's edge, the next reading returns none and clears the mark.
    m_more = qint64(page.entries.size()) == VoiceOrganizationModel::historyPage;
    if (loadMore)
        m_entries.insert(m_entries.end(), page.entries.begin(), page.entries.end());
    else
        m_entries = std::move(page.entries);
    m_message.clear();
    // Merged, not replaced: fresh answers overwrite old ones, and those for conversations outside
    // this page stay.
    for (auto it = page.sessions.cbegin(); it != page.sessions.cend(); ++it) m_sessions.insert(it.key(), it.value());
    Q_EMIT changed();
}

QList<ChangeBatchRow> NoteTalkHistoryModel::rows() const {
    QList<ChangeBatchRow> out;
    for (const VoiceOrganizationHistoryEntry& held : m_entries) {
        const auto cached = m_sessions.constFind(held.receipt.sessionID);
        out.append(
            OrganizationChangeRow::row(held, cached == m_sessions.constEnd() ? std::nullopt : std::optional<bool>(*cached)));
    }
    return out;
}

QString NoteTalkHistoryModel::label() const {
    return QStringLiteral("Changed by Talk \u00B7 ") + QString::number(m_entries.size())
           + (m_more ? QStringLiteral("+") : QString());
}

QString NoteTalkHistoryModel::accessibleLabel() const {
    const qsizetype count = qsizetype(m_entries.size());
    // One entry reads "1 change"; one entry with more to come reads "1 or more changes".
    return QStringLiteral("Changed by Talk, ") + QString::number(count) + (m_more ? QStringLiteral(" or more") : QString())
           + QStringLiteral(" change") + (count == 1 && !m_more ? QString() : QStringLiteral("s"));
}

QString NoteTalkHistoryModel::statusText() const {
    // The section's own load failure hides the model's status until a reading succeeds.
    if (!m_message.isEmpty()) return m_message;
    const VoiceOrganizationModel* model = organization();
    return model ? model->historyStatus() : QString();
}

// The pointer leads into the held entries and is good only until a reading replaces or extends
// them.
const VoiceOrganizationHistoryEntry* NoteTalkHistoryModel::entry(qint64 sequence) const {
    for (const VoiceOrganizationHistoryEntry& held : m_entries)
        if (held.sequence == sequence) return &held;
    return nullptr;
}

void NoteTalkHistoryModel::openNote(const QString& noteID) {
    if (VoiceOrganizationModel* model = organization()) model->openNote(noteID);
}

void NoteTalkHistoryModel::openSession(const QString& sessionID) {
    if (VoiceOrganizationModel* model = organization()) model->openSession(sessionID);
}

void NoteTalkHistoryModel::undo(qint64 sequence) {
    VoiceOrganizationModel* model = organization();
    const VoiceOrganizationHistoryEntry* found = entry(sequence);
    if (!model || !found) return;
    // Everything the coroutine needs is a parameter, because parameters live in its frame while
    // the lambda object is gone after this statement. The entry is copied because a reload during
    // the undo would replace the one found.
    [](QPointer<NoteTalkHistoryModel> self, QPointer<VoiceOrganizationModel> model,
       VoiceOrganizationHistoryEntry held) -> QCoro::Task<> {
        co_await model->undo(std::move(held));
        // Whatever the outcome, the section shows the batch as it is now.
        if (self) self->load(false);
    }(this, model, *found);
}

void NoteTalkHistoryModel::showSource(qint64 sequence) {
    const VoiceOrganizationHistoryEntry* found = entry(sequence);
    if (!found || !m_notes) return;
    m_source.show(*m_notes, found->receipt);
    Q_EMIT sourceChanged();
}

void NoteTalkHistoryModel::closeSource() {
    if (m_source.close()) Q_EMIT sourceChanged();
}

} // namespace vellora
