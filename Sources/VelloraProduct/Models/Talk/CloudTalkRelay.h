#pragma once

#include "VelloraProduct/Models/Talk/TalkToolRelaySeam.h"

namespace vellora {

// The relay used until one that runs tools is given: every call is
// answered that the application cannot run it, so the assistant is never
// left waiting for an output.
class CloudTalkUnsupportedRelay final : public TalkToolRelay {
public:
    static inline const QString output =
        QStringLiteral(R"({"error":{"code":"unknown_tool","message":"Vellora does not relay this tool."}})");
    QCoro::Task<> perform(TalkToolCall call, TalkRelayHost& host) override;
};

} // namespace vellora
