/*
 * Builds the speech errors and the sentence shown for each kind. The public constructor and the
 * named factories all go through the private constructor, which picks the sentence from the kind
 * and the status. The carried name or reason stays out of the sentence and is read through name().
 * Since errorCode() is the position of the kind in its enum, reordering the kinds changes the
 * codes.
 */
#include "VelloraSpeechIntegration/LocalSpeechError.h"

namespace vellora {

QString LocalSpeechError::sentence(Kind kind, std::int32_t status) {
    // Without a default label, a compiler can warn when a new kind has no sentence.
    switch (kind) {
    case Kind::unsafeFile:
        return QStringLiteral("A local speech file has an unsafe location or type.");
    case Kind::verificationFailed:
        return QStringLiteral("The speech model is incomplete or damaged. Repair it in Settings \u203A Models.");
    // This is the one sentence that uses the status: a status of 2 reads "(exit 2)".
    case Kind::helperFailed:
        return QStringLiteral("Local transcription failed (exit ") + QString::number(status)
               + QStringLiteral("). Your recording was kept; try again.");
    case Kind::invalidCatalog:
        return QStringLiteral("The local speech model catalog is invalid.");
    case Kind::modelNotInstalled:
        return QStringLiteral("Download the speech model to transcribe on this computer. Your recording is kept.");
    // The promise to resume rests on the HTTPS transport, which keeps the received bytes in the
    // partial file and asks for the rest.
    case Kind::downloadFailed:
        return QStringLiteral(
            "The speech model download stopped. Check your connection and try again; it resumes where it stopped.");
    case Kind::downloadRefused:
        return QStringLiteral("The speech model was not available from its pinned source. Try again later.");
    case Kind::integrityMismatch:
        return QStringLiteral(
            "The downloaded speech model did not match its pinned checksum, so it was not installed. Try again.");
    case Kind::insufficientSpace:
        return QStringLiteral("There is not enough free disk space to download the speech model.");
    case Kind::busy:
        return QStringLiteral("Local speech is already processing audio.");
    case Kind::inUse:
        return QStringLiteral("Finish the current recording before changing the speech model.");
    case Kind::invalidLanguage:
        return QStringLiteral("Choose a language supported by the local speech model.");
    case Kind::invalidAudio:
        return QStringLiteral("The recording could not be read as local audio.");
    case Kind::helperUnavailable:
        return QStringLiteral("The transcription helper is missing or unusable. Place whisper-cli at "
                              "libexec/vellora/whisper-cli beside Vellora's bin folder; your recording is kept.");
    case Kind::timeout:
        return QStringLiteral("Local transcription took too long and was stopped. Your recording was kept; try again.");
    case Kind::invalidOutput:
        return QStringLiteral("Local transcription returned no usable text. Your recording was kept.");
    case Kind::sandboxUnavailable:
        return QStringLiteral(
            "The sandbox that keeps local transcription offline is unavailable, so transcription did not start.");
    }
    // Reached when the value is none of the listed kinds; the sentence is then empty.
    return {};
}

LocalSpeechError::LocalSpeechError(Kind kind) : LocalSpeechError(kind, QString(), 0) {}

// The base class is built first, from the parameters and not from the members, which have no value
// yet at that point.
LocalSpeechError::LocalSpeechError(Kind kind, QString text, std::int32_t status)
    : Error(sentence(kind, status)), m_kind(kind), m_text(std::move(text)), m_status(status) {}

// The braced return needs the private constructor to stay non-explicit.
LocalSpeechError LocalSpeechError::unsafeFile(const QString& name) { return {Kind::unsafeFile, name, 0}; }
LocalSpeechError LocalSpeechError::verificationFailed(const QString& reason) { return {Kind::verificationFailed, reason, 0}; }
LocalSpeechError LocalSpeechError::helperFailed(std::int32_t status) { return {Kind::helperFailed, QString(), status}; }

} // namespace vellora
