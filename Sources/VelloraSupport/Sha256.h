#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <memory>

namespace vellora {

// A running SHA-256 through OpenSSL's EVP interface, which uses the
// processor's SHA instructions. `peekHex()` digests what was added so far
// without ending the running state (EVP_MD_CTX_copy_ex), so a journal can
// checkpoint after every append without re-reading its file. Not thread-safe;
// throws std::bad_alloc when OpenSSL cannot allocate.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(QByteArrayView bytes);
    // The 32-byte digest of everything added so far; the state runs on.
    QByteArray peek() const;
    // peek() as 64 lowercase hexadecimal characters.
    QString peekHex() const;

    static QString hexOf(QByteArrayView bytes);
    // The digest of `bytes` alone, through one context kept per thread, for
    // callers that hash many small texts.
    static std::array<unsigned char, 32> of(QByteArrayView bytes);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

} // namespace vellora
