#include "VelloraPlatform/SystemLanguageModel.h"

namespace vellora {
namespace {

class NoSystemLanguageModel final : public SystemLanguageModel {
public:
    Availability availability() const override { return Availability::unsupportedSystem; }
};

} // namespace

std::unique_ptr<SystemLanguageModel> SystemLanguageModel::platformDefault() {
    return std::make_unique<NoSystemLanguageModel>();
}

QString SystemLanguageModel::unsupportedSystemSentence() {
    return QStringLiteral("The built-in local model is not available on this system. Local notes work on this system.");
}

} // namespace vellora
