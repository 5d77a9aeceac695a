#pragma once

#include "VelloraProduct/Presenters/Library/LibraryFaces.h"
#include "VelloraProduct/Presenters/Library/SessionDetailRules.h"
#include "VelloraProduct/Models/Organization/OrganizationFaces.h"
#include "VelloraProduct/Presenters/OrganizationViews/VoiceOrganizationSourceModel.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Presenters/Window/NotesView.h"

#include "VelloraSessionCore/VoiceTranscriptItem.h"

#include <QObject>
#include <QPointer>
#include <QList>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace vellora {

class NotesHost;

// The session detail page of the session the notes model names in
// `sessionDetailID`: the record, its kept audio, transcript and change
// history read from the local store beside the window, and the page's
// actions (back, retry, delete). A new identifier starts the page's state
// again; the page loads when it is given its window. Failures of the page
// go to `message`, which only a later failure replaces.
class SessionDetailState : public WindowView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY changed)
    Q_PROPERTY(bool isTalk READ isTalk NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString headerLine READ headerLine NOTIFY changed)
    Q_PROPERTY(vellora::SessionBadgeFace badge READ badge NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(vellora::SessionBannerFace banner READ banner NOTIFY changed)
    Q_PROPERTY(bool retryEnabled READ retryEnabled NOTIFY changed)
    Q_PROPERTY(QList<vellora::SessionDetailRow> details READ details NOTIFY changed)
    Q_PROPERTY(QString producedTitle READ producedTitle NOTIFY changed)
    Q_PROPERTY(QString producedEmpty READ producedEmpty NOTIFY changed)
    Q_PROPERTY(QList<vellora::SessionProducedRow> produced READ produced NOTIFY changed)
    Q_PROPERTY(QList<qint64> history READ history NOTIFY changed)
    // The change rows of the history (OrganizationChangeRow::row) and the
    // source sheet of one of them while it shows.
    Q_PROPERTY(QList<vellora::ChangeBatchRow> changeRows READ changeRows NOTIFY changed)
    Q_PROPERTY(vellora::VoiceOrganizationSourceModel* source READ source NOTIFY sourceChanged)
    Q_PROPERTY(QString activityFooter READ activityFooter NOTIFY changed)
    Q_PROPERTY(bool moreHistory READ moreHistory NOTIFY changed)
    Q_PROPERTY(QString transcriptEmpty READ transcriptEmpty NOTIFY changed)
    Q_PROPERTY(QString recordingText READ recordingText NOTIFY changed)
    Q_PROPERTY(QList<vellora::TranscriptBlockRow> blocks READ blocks NOTIFY changed)
    Q_PROPERTY(bool moreItems READ moreItems NOTIFY changed)
    Q_PROPERTY(bool deleteEnabled READ deleteEnabled NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    Q_PROPERTY(bool confirmingDelete READ confirmingDelete WRITE setConfirmingDelete NOTIFY changed)
public:
    static constexpr qint64 pageSize = 100;

    explicit SessionDetailState(QObject* parent = nullptr);
    ~SessionDetailState() override;

    bool loaded() const noexcept { return m_loaded; }
    bool hasSession() const noexcept { return m_session.has_value(); }
    bool isTalk() const noexcept { return m_session && m_session->mode == VoiceSessionMode::talk; }
    const std::optional<VoiceSession>& session() const noexcept { return m_session; }
    const std::vector<VoiceTranscriptItem>& items() const noexcept { return m_items; }
    const std::vector<VoiceOrganizationHistoryEntry>& historyEntries() const noexcept { return m_history; }
    const std::optional<SessionAudioDisplay>& audio() const noexcept { return m_audio; }
    QString title() const;
    QString headerLine() const;
    SessionBadgeFace badge() const;
    QString message() const { return m_message; }
    SessionBannerFace banner() const;
    bool retryEnabled() const;
    QList<SessionDetailRow> details() const;
    QString producedTitle() const;
    QString producedEmpty() const;
    QList<SessionProducedRow> produced() const;
    QList<qint64> history() const;
    QList<ChangeBatchRow> changeRows() const;
    VoiceOrganizationSourceModel* source() const { return m_source.model(); }
    QString activityFooter() const;
    bool moreHistory() const noexcept { return m_moreHistory; }
    QString transcriptEmpty() const;
    QString recordingText() const;
    QList<TranscriptBlockRow> blocks() const;
    bool moreItems() const noexcept { return m_moreItems; }
    bool deleteEnabled() const;
    QString emptyMessage() const;
    bool confirmingDelete() const noexcept { return m_confirmingDelete; }
    void setConfirmingDelete(bool shown);

    // Reads the session, the first pages and the audio again; the page
    // changes when they arrive. A page already asked for is not asked again.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void loadItems();
    Q_INVOKABLE void loadEarlierHistory();
    Q_INVOKABLE void back();
    Q_INVOKABLE void bannerAction();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void deleteSession();
    Q_INVOKABLE void openNote(const QString& noteID);
    // Undoes the batch `sequence`, then reads the page again.
    Q_INVOKABLE void undoChange(qint64 sequence);
    Q_INVOKABLE void showSource(qint64 sequence);
    Q_INVOKABLE void closeSource();

Q_SIGNALS:
    void changed();
    void sourceChanged();

private:
    // Reads the next page of `rows` beside the window: `loading` keeps a
    // second read of the same list from starting, `more` says whether a full
    // page came back; a newer reading of the session drops the answer.
    template <typename Row, typename Reading>
    void loadPage(std::vector<Row> SessionDetailState::*rows, bool SessionDetailState::*loading, bool SessionDetailState::*more,
                  Reading reading);
    void attach() override;
    QString sessionID() const;
    void restart();
    bool retrying() const;
    bool live() const;
    bool modelReady() const;
    // Needs the session and the notes model.
    SessionDetailRules::BannerInputs bannerInputs() const;
    void phaseMayHaveChanged();

    QString m_shownID;
    std::optional<VoiceCaptureModel::Phase> m_phase;

    std::optional<VoiceSession> m_session;
    std::vector<VoiceTranscriptItem> m_items;
    bool m_moreItems = false;
    std::vector<VoiceOrganizationHistoryEntry> m_history;
    OrganizationSourceSheet m_source;
    bool m_moreHistory = false;
    std::optional<SessionAudioDisplay> m_audio;
    QString m_message;
    bool m_confirmingDelete = false;
    bool m_loaded = false;
    // Counts the readings of the page; an answer to an older one is dropped.
    quint64 m_reading = 0;
    bool m_loadingItems = false;
    bool m_loadingHistory = false;
    // A deletion runs; the page offers no second one meanwhile.
    bool m_deleting = false;
};

} // namespace vellora
