#pragma once

#include "VelloraProduct/Models/Talk/TalkRelayCall.h"
#include "VelloraProduct/Models/Talk/TalkToolRelaySeam.h"

#include <QString>
#include <optional>

namespace vellora {

// The relay of the assistant's tool calls: each call is run by the service
// (or, for navigation and the conversation's history, answered here once
// the service applied it), its outcome is recorded on its change, the
// library is reloaded after a change to notes, and the output goes back
// through the call's own peer, followed by "response.create" once no output
// is owed. Every step after a suspension re-checks that the run and the
// connection are still the call's; a stale relay ends silently. Main thread.
class CloudTalkToolRelay final : public TalkToolRelay {
public:
    explicit CloudTalkToolRelay(TalkRelayCall::Options retries = {});

    QCoro::Task<> perform(TalkToolCall call, TalkRelayHost& host) override;

    // The outputs sent in place of a receipt's, exactly as written.
    static inline const QString notRelayed =
        QStringLiteral(R"({"error":{"code":"unknown_tool","message":"Vellora does not relay this tool."}})");
    static inline const QString notOffered =
        QStringLiteral(R"({"error":{"code":"unknown_tool","message":"Vellora does not offer this tool."}})");
    static inline const QString sessionClosed =
        QStringLiteral(R"({"error":{"code":"session_closed","message":"This conversation has ended."}})");
    static inline const QString relayFailed =
        QStringLiteral(R"({"error":{"code":"relay_failed","message":"Vellora could not run this tool right now."}})");
    static inline const QString notDelivered =
        QStringLiteral("The agent's result could not be delivered. The conversation continues.");

    // The "callId" string of an undo_change call's arguments.
    static std::optional<QString> undoTarget(const QString& arguments);

private:
    TalkRelayCall::Options m_retries;
};

} // namespace vellora
