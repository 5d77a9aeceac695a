/*
 * Supplies a model that reports itself unsupported and fails each request with the matching
 * sentence.
 */
#include "VelloraPlatform/SystemLanguageModel.h"

#include "VelloraSupport/Error.h"

namespace vellora {
namespace {

class NoSystemLanguageModel final : public SystemLanguageModel {
public:
    Availability availability() const override { return Availability::unsupportedSystem; }
    QCoro::Task<QString> respond(QString, QString, std::stop_token) override {
        throw Error(unsupportedSystemSentence());
        // Never reached, but it makes this function a coroutine: the error is kept in the task and
        // thrown to whoever awaits it.
        co_return QString();
    }
};

} // namespace

std::unique_ptr<SystemLanguageModel> SystemLanguageModel::platformDefault() { return std::make_unique<NoSystemLanguageModel>(); }

QString SystemLanguageModel::unsupportedSystemSentence() {
    return QStringLiteral("Writing Assistant is not available on this system.");
}

} // namespace vellora
