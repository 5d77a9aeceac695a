#pragma once

#include "VelloraProduct/Models/Organization/OrganizationFaces.h"
#include "VelloraProduct/Presenters/OrganizationViews/VoiceOrganizationSourceModel.h"
#include "VelloraProduct/Presenters/Window/NotesView.h"
#include "VelloraSessionCore/VoiceOrganizationReceipt.h"

#include <QMap>
#include "VelloraProduct/Models/Organization/VoiceOrganizationModel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <vector>

namespace vellora {

// The view state of a note's "Changed by Talk" section: the batches that
// touched the note, read a page at a time from the organization model, which
// of their conversations still exist, the last load failure and the batch
// whose source sheet is open. Reloads when the note changes and when the
// organization model finds a different newest batch. Main thread only.
class NoteTalkHistoryModel : public NotesView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString noteID READ noteID WRITE setNoteID NOTIFY changed)
    // One OrganizationChangeRow::row per entry, newest first.
    Q_PROPERTY(QList<vellora::ChangeBatchRow> rows READ rows NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool more READ more NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(vellora::VoiceOrganizationSourceModel* source READ source NOTIFY sourceChanged)

public:
    explicit NoteTalkHistoryModel(QObject* parent = nullptr);
    ~NoteTalkHistoryModel() override;

    const QString& noteID() const noexcept { return m_noteID; }
    void setNoteID(const QString& id);

    const std::vector<VoiceOrganizationHistoryEntry>& entries() const noexcept { return m_entries; }
    QList<ChangeBatchRow> rows() const;
    bool shown() const { return !m_entries.empty(); }
    bool more() const noexcept { return m_more; }
    QString label() const;
    QString accessibleLabel() const;
    QString statusText() const;
    VoiceOrganizationSourceModel* source() const { return m_source.model(); }

    // The first page (false) or the next older one (true), read beside the
    // window; the newest first-page reading wins.
    Q_INVOKABLE void load(bool more);
    // Whether a page is being read.
    bool loading() const noexcept { return m_loading; }
    Q_INVOKABLE void openNote(const QString& noteID);
    Q_INVOKABLE void openSession(const QString& sessionID);
    // Undoes the entry `sequence`, then reloads the first page.
    Q_INVOKABLE void undo(qint64 sequence);
    Q_INVOKABLE void showSource(qint64 sequence);
    Q_INVOKABLE void closeSource();

Q_SIGNALS:
    void changed();
    void sourceChanged();

private:
    void attach() override;
    VoiceOrganizationModel* organization() const;
    void organizationHistoryChanged();
    const VoiceOrganizationHistoryEntry* entry(qint64 sequence) const;
    QCoro::Task<> read(bool more);

    QString m_noteID;
    std::vector<VoiceOrganizationHistoryEntry> m_entries;
    bool m_more = false;
    QMap<QString, bool> m_sessions;
    bool m_loading = false;
    quint64 m_reading = 0; // the newest first-page reading
    QString m_message;
    std::optional<qint64> m_newest; // the organization model's newest batch, last seen
    OrganizationSourceSheet m_source;
};

} // namespace vellora
