#pragma once

#include "VelloraDiagnostics/DiagnosticMessage.h"
#include "VelloraSupport/Error.h"

#include <QString>
#include <cstdint>

namespace vellora {

// The one error of local speech recognition. The sentence never includes the
// carried value; two errors are equal when their kind and carried value are.
class LocalSpeechError : public Error, public DiagnosticErrorIdentity {
public:
    enum class Kind {
        unsafeFile,         // carries the offending file or folder name
        verificationFailed, // carries the reason (the model's file name)
        helperFailed,       // carries the helper's exit status
        invalidCatalog,
        modelNotInstalled,
        downloadFailed,
        downloadRefused,
        integrityMismatch,
        insufficientSpace,
        busy,
        inUse,
        invalidLanguage,
        invalidAudio,
        helperUnavailable,
        timeout,
        invalidOutput,
        sandboxUnavailable,
    };

    explicit LocalSpeechError(Kind kind);
    static LocalSpeechError unsafeFile(const QString& name);
    static LocalSpeechError verificationFailed(const QString& reason);
    static LocalSpeechError helperFailed(std::int32_t status);

    Kind kind() const noexcept { return m_kind; }
    const QString& name() const noexcept { return m_text; }   // unsafeFile, verificationFailed
    std::int32_t status() const noexcept { return m_status; } // helperFailed

    static QString sentence(Kind kind, std::int32_t status = 0);

    QString errorDomain() const override { return QStringLiteral("vellora.speech"); }
    long long errorCode() const override { return static_cast<long long>(m_kind); }

    friend bool operator==(const LocalSpeechError& a, const LocalSpeechError& b) {
        return a.m_kind == b.m_kind && a.m_text == b.m_text && a.m_status == b.m_status;
    }

private:
    LocalSpeechError(Kind kind, QString text, std::int32_t status);

    Kind m_kind;
    QString m_text;
    std::int32_t m_status = 0;
};

} // namespace vellora
