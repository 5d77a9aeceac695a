#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <stop_token>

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
        // Unavailable for a reason the application does not know.
        unavailable,
    };

    virtual ~SystemLanguageModel() = default;
    virtual Availability availability() const = 0;

    // One response of a session with no tools and these instructions to
    // `prompt`, with the model's default sampling, temperature and length.
    // Throws the model's own error, or CancelledError once `stop` is
    // requested.
    virtual QCoro::Task<QString> respond(QString instructions, QString prompt, std::stop_token stop) = 0;

    // The model of this platform.
    static std::unique_ptr<SystemLanguageModel> platformDefault();

    // The status sentence for an unsupported system.
    static QString unsupportedSystemSentence();
};

} // namespace vellora
