#pragma once

#include "VelloraSupport/Error.h"

namespace vellora {

// Why one data-channel message could not be parsed: too large, or anything
// else that makes it unusable. The message itself is never echoed; the
// description is for logs only.
class DataChannelEventError : public Error {
public:
    enum class Reason { tooLarge, malformed };

    explicit DataChannelEventError(Reason reason)
        : Error(reason == Reason::tooLarge ? QStringLiteral("The event is too large.")
                                           : QStringLiteral("The event is malformed.")),
          m_reason(reason) {}

    Reason reason() const noexcept { return m_reason; }
    friend bool operator==(const DataChannelEventError& a, const DataChannelEventError& b) { return a.m_reason == b.m_reason; }

private:
    Reason m_reason;
};

using LiveVoiceEventError = DataChannelEventError;
using TranscriptionEventError = DataChannelEventError;

} // namespace vellora
