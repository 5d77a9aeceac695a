/*
 * Lists the changes that Talk made to one note and offers undo, navigation and a view of the
 * source transcript. Setting a note or attaching to the notes model loads the first page, and
 * later pages are appended behind it. The organization model does the reading and the undoing,
 * while this model keeps the fetched entries, whether their sessions still exist and the last
 * error. It follows the organization model's history signal and reloads when the newest entry
 * changes.
 */
#include "VelloraProduct/OrganizationViews/NoteTalkHistoryModel.h"

#include "VelloraProduct/Notes/NotesHost.h"
#include "VelloraProduct/OrganizationViews/OrganizationChangeRow.h"
#include "VelloraProduct/Organization/VoiceOrganizationModel.h"
#include "VelloraSupport/Error.h"

#include <QSet>

namespace vellora {

namespace {
// Takes the front entry as the newest. An empty history gives nullopt, so the first entry ever
// added also counts as a change.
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
        // Recorded before following the signal, so that only a later change of the newest entry
        // causes a reload.
        m_newest = newestOf(*model);
        follow(model, &VoiceOrganizationModel::historyChanged, &NoteTalkHistoryModel::organizationHistoryChanged);
    }
    Q_EMIT changed();
    load(false);
}

void NoteTalkHistoryModel::setNoteID(const QString& id) {
    if (m_noteID == id) return;
    m_noteID = id;
    // The open source belongs to an entry of the previous note.
    closeSource();
    Q_EMIT changed();
    load(false);
}

void NoteTalkHistoryModel::organizationHistoryChanged() {
    const auto newest = newestOf(*organization());
    // If the newest sequence goes from 41 to 42, the first page is read again; if it stays at 41,
    // only the views are told to refresh.
    if (newest != m_newest) {
        m_newest = newest;
        load(false);
        return;
    }
    Q_EMIT changed(); // the status text follows the model's
}

void NoteTalkHistoryModel::load(bool loadMore) {
    VoiceOrganizationModel* model = organization();
    if (!model || m_noteID.isEmpty()) return;
    if (!m_notes->isLocal()) {
        m_entries.clear();
        Q_EMIT changed();
        return;
    }
    std::optional<qint64> bound;
    // Older entries are asked for by the sequence of the last one held. With nothing held the
    // bound stays empty, and the call reads the first page.
    if (loadMore && !m_entries.empty()) bound = m_entries.back().sequence;
    // Read into a local first, so a failure leaves the entries already shown untouched and only
    // sets the message.
    std::vector<VoiceOrganizationHistoryEntry> page;
    try {
        page = model->noteHistory(m_noteID, bound);
    } catch (const std::exception& error) {
        m_message = sentenceOf(error);
        Q_EMIT changed();
        return;
    }
    // Taken before the page may be moved from below, which would leave its size meaningless. A
    // full page is read as a sign that more may follow.
    const bool full = qint64(page.size()) == VoiceOrganizationModel::historyPage;
    if (loadMore)
        m_entries.insert(m_entries.end(), page.begin(), page.end());
    else
        m_entries = std::move(page);
    m_more = full;
    m_message.clear();
    // Several batches can share a session; each session is looked up at most once per load. A
    // first page checks its sessions afresh, since one may have been deleted meanwhile.
    QSet<QString> seen;
    for (const VoiceOrganizationHistoryEntry& held : m_entries) {
        const QString& session = held.receipt.sessionID;
        if (seen.contains(session)) continue;
        seen.insert(session);
        // An older page checks only the sessions not seen before.
        if (loadMore && m_sessions.contains(session)) continue;
        m_sessions.insert(session, model->sessionExists(session));
    }
    Q_EMIT changed();
}

QList<ChangeBatchRow> NoteTalkHistoryModel::rows() const {
    QList<ChangeBatchRow> out;
    for (const VoiceOrganizationHistoryEntry& held : m_entries) {
        // Three outcomes reach the row: the session exists, it does not, or nothing is known about
        // it yet.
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

// "1 change" is singular only when the count is final. One entry gives "Changed by Talk, 1
// change", but with more to load it reads "1 or more changes".
QString NoteTalkHistoryModel::accessibleLabel() const {
    const qsizetype count = qsizetype(m_entries.size());
    return QStringLiteral("Changed by Talk, ") + QString::number(count) + (m_more ? QStringLiteral(" or more") : QString())
           + QStringLiteral(" change") + (count == 1 && !m_more ? QString() : QStringLiteral("s"));
}

QString NoteTalkHistoryModel::statusText() const {
    // An error from this model's own loading wins over the organization model's status; the next
    // successful load clears it.
    if (!m_message.isEmpty()) return m_message;
    const VoiceOrganizationModel* model = organization();
    return model ? model->historyStatus() : QString();
}

// The pointer leads into m_entries and is valid only until the next load changes that list.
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
    // The lambda captures nothing and takes its state as parameters, because a coroutine copies
    // its parameters into its own frame while captures would die with the temporary lambda. The
    // entry is passed by value, since a reload during the undo can replace m_entries.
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
    m_source = std::make_unique<VoiceOrganizationSourceModel>(*m_notes, found->receipt);
    Q_EMIT sourceChanged();
}

void NoteTalkHistoryModel::closeSource() {
    if (!m_source) return;
    // The sheet's items may still read it during this event.
    m_source.release()->deleteLater();
    Q_EMIT sourceChanged();
}

} // namespace vellora
