#pragma once

#include "VelloraRealtimeVoiceIntegration/VoiceCloudNavigation.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudSession.h"

#include <QJsonValue>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace vellora {

// The assistant's tools, by wire name. Pure; any thread.
class VoiceCloudTool {
public:
    enum class Case {
        listNotes,
        searchNotes,
        readNote,
        createNote,
        appendNote,
        updateNote,
        undoChange,
        renameNote,
        addLabels,
        removeLabels,
        listLabels,
        trashNote,
        restoreNote,
        listTrash,
        renameLabel,
        deleteLabel,
        pinNote,
        inspectNote,
        editNote,
        navigateApp,
        inspectTalkHistory,
    };

    static constexpr qint64 contract = 3;
    static inline const QString contractHeader = QStringLiteral("X-Vellora-Tool-Contract");

    constexpr VoiceCloudTool(Case c) : m_case(c) {} // NOLINT: a tool is its case
    static std::optional<VoiceCloudTool> fromRawValue(const QString& name);
    static const std::vector<VoiceCloudTool>& allCases();
    // A name the client relays: ^[a-z][a-z0-9_]{0,63}$, known or not.
    static bool relayable(const QString& name);

    Case value() const noexcept { return m_case; }
    QString rawValue() const;
    bool reads() const;
    bool writes() const;

    friend bool operator==(VoiceCloudTool, VoiceCloudTool) = default;

private:
    Case m_case;
};

// The service's answer to one relayed tool call, with the readers that pick
// facts out of its JSON output (none fails; a parse failure answers "nothing").
struct VoiceCloudToolReceipt {
    struct NoteReference {
        QString id;
        QString title;
        std::optional<qint64> revision;
        bool created = false;
        friend bool operator==(const NoteReference&, const NoteReference&) = default;
    };

    QString callId;
    QString name;
    QString state;
    QString output;
    bool replayed = false;
    // A present value that does not read as a hold leaves this empty.
    std::optional<VoiceCloudSessionHold> session;

    bool applied() const { return state == u"applied"; }
    std::optional<VoiceCloudNavigation> navigation() const;
    bool permitsNativeHistory() const;
    std::vector<NoteReference> notes() const;
    std::optional<std::pair<QString, QString>> reportedError() const;
    std::optional<QString> reportedErrorLimit() const;
    bool interrupted() const;
    bool unchanged() const;
    std::optional<QString> unchangedTitle() const;

    static VoiceCloudToolReceipt fromJson(const QJsonValue& value);
    friend bool operator==(const VoiceCloudToolReceipt&, const VoiceCloudToolReceipt&) = default;
};

// The tool calls the service recorded for one session.
struct VoiceCloudToolCallListing {
    struct Entry {
        struct NoteRow {
            QString noteId;
            bool created = false;
            qint64 revision = 0;
            friend bool operator==(const NoteRow&, const NoteRow&) = default;
        };
        QString callId;
        std::optional<QString> sessionId;
        QString name;
        QString state;
        QString createdAt;
        std::vector<NoteRow> notes;
        std::optional<QString> undoneBy;
        bool canUndo = false;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    VoiceCloudSession session;
    std::vector<Entry> toolCalls;

    static VoiceCloudToolCallListing fromJson(const QJsonValue& value);
    friend bool operator==(const VoiceCloudToolCallListing&, const VoiceCloudToolCallListing&) = default;
};

} // namespace vellora
