#pragma once

#include "VelloraProduct/Models/Talk/TalkToolRelaySeam.h"

#include "VelloraCloudIntegration/AccountSession.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudTool.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace vellora {

// What an answer given in the application puts in place of the receipt's
// output: the text for the assistant, whether the change counts as applied,
// and the sentence a failed change shows.
struct TalkToolAnswer {
    QString output;
    bool accepted = true;
    std::optional<QString> detail;
    friend bool operator==(const TalkToolAnswer&, const TalkToolAnswer&) = default;
};

// The two tools the application carries out itself once the service has
// applied the call: navigate_app opens a page of the window, and
// inspect_talk_history reads back earlier conversation text with the
// service's record of the changes. Main thread; never throw.
namespace TalkToolAnswers {

inline const QString navigationFailed = QStringLiteral("navigation_failed");
inline const QString historyUnavailable = QStringLiteral("talk_history_unavailable");
inline const QString notLive = QStringLiteral("The conversation has ended. The app did not navigate.");
inline const QString replayed =
    QStringLiteral("This request was already dispatched. Ask again to open the page from your current location.");
inline const QString noDestination = QStringLiteral("The service did not return a valid destination. The app did not navigate.");
inline const QString unconfirmed = QStringLiteral("The app could not confirm navigation.");
inline const QString historyFailed = QStringLiteral("Earlier conversation text could not be read for this request.");

// `account` is the signed-in account when the relay began.
QCoro::Task<TalkToolAnswer> navigate(TalkRelayHost& host, TalkToolCall call, VoiceCloudToolReceipt receipt,
                                     std::optional<AccountSession> account);

// None: the conversation, its connection, the shown session or the
// account changed while the change context was fetched, and the relay ends
// without a trace.
QCoro::Task<std::optional<TalkToolAnswer>> talkHistory(TalkRelayHost& host, TalkToolCall call, VoiceCloudToolReceipt receipt,
                                                       std::optional<AccountSession> account);

} // namespace TalkToolAnswers

} // namespace vellora
