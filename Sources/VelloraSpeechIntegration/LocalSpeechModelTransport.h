#pragma once

#include "VelloraSpeechIntegration/LocalSpeechModel.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <cstdint>
#include <functional>
#include <stop_token>

namespace vellora {

// Downloads one model into its partial file. On return the file holds exactly
// the model's bytes from the source; a download continues after the bytes
// already in the file; `progress` receives the bytes now in the file and may
// be called from any thread; a stop ends the download with CancelledError.
// Failures are LocalSpeechError.
class LocalSpeechModelTransport {
public:
    using Progress = std::function<void(std::int64_t)>;
    virtual ~LocalSpeechModelTransport() = default;
    virtual QCoro::Task<> download(const LocalSpeechModel& model, const QString& partialPath, Progress progress,
                                   std::stop_token stop) = 0;
};

} // namespace vellora
