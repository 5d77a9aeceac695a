#pragma once

#include <QString>
#include <memory>

namespace vellora {

// The operating system's on-device language model (the writing assistant's
// engine). This system has none: the platform's model always reports that
// it is unsupported, with the sentence the assistant shows.
class SystemLanguageModel {
public:
    enum class Availability {
        available,
        // The system offers no on-device model at all.
        unsupportedSystem,
        deviceNotEligible,
        intelligenceNotEnabled,
        modelNotReady,
        unavailable,
    };

    virtual ~SystemLanguageModel() = default;
    virtual Availability availability() const = 0;

    // The model of this platform.
    static std::unique_ptr<SystemLanguageModel> platformDefault();

    // The status sentence for an unsupported system.
    static QString unsupportedSystemSentence();
};

} // namespace vellora
