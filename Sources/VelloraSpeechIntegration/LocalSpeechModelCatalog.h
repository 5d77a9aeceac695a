#pragma once

#include "VelloraSpeechIntegration/LocalSpeechModel.h"

#include <QList>
#include <QString>
#include <optional>

namespace vellora {

// The built-in models, their pinned source and the rule a catalog must pass.
namespace LocalSpeechModelCatalog {

// Settings of the model repository. The download policy allows exactly these hosts.
inline constexpr const char* modelHost = "huggingface.co";
inline constexpr const char* repositoryOwner = "ggerganov";
inline constexpr const char* revisionText = "5359861c739e955e79d9a303bcbc70fb988958b1";
// Content-delivery hosts of the same repository service (each a dot and a domain).
inline constexpr const char* deliverySuffixes[] = {".hf.co", ".huggingface.co"};

QString host();
QString repository(); // owner + "/whisper.cpp"
QString revision();
QUrl sourceURL(); // the repository's README at the pinned revision
QUrl licenseURL();

const LocalSpeechModel& fast();
const LocalSpeechModel& balanced();
const QList<LocalSpeechModel>& models();
const LocalSpeechModel& defaultModel();

std::optional<LocalSpeechModel> model(const QString& id);

// Throws LocalSpeechError(invalidCatalog) at the first rule broken.
void validate(const QList<LocalSpeechModel>& models);

} // namespace LocalSpeechModelCatalog

namespace LocalSpeechLanguages {
QString automatic();        // "auto"
const QStringList& codes(); // the 99 codes, in order
bool isSupported(const QString& code);
} // namespace LocalSpeechLanguages

} // namespace vellora
