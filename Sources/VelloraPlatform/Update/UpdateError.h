#pragma once

#include "VelloraSupport/Error.h"

namespace vellora::update {

// An update cycle's outcome other than success, in the updater's own domain.
// `noUpdateFound` (1001) is how a check without an offer ends; it is no
// failure. The other codes say at which step a cycle stopped.
class UpdaterError : public Error {
public:
    enum Code {
        noUpdateFound = 1001,
        feedFailed = 2001,
        downloadFailed = 2002,
        verificationFailed = 2003,
        extractionFailed = 2004,
        installationFailed = 2005,
        refused = 2006,
        notSelfContained = 2007,
    };

    UpdaterError(Code code, QString description) : Error(std::move(description)), m_code(code) {}
    Code code() const noexcept { return m_code; }

private:
    Code m_code;
};

} // namespace vellora::update
