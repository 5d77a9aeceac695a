#include "VelloraSupport/Sha256.h"

#include <openssl/evp.h>

#include <new>

namespace vellora {

struct Sha256::Context {
    EVP_MD_CTX* running = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(running); }
};

Sha256::Sha256() : m_context(std::make_unique<Context>()) {
    if (!m_context->running || EVP_DigestInit_ex(m_context->running, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::add(QByteArrayView bytes) {
    // SHA-256 updates fail only on a context that was never initialised.
    if (!bytes.isEmpty()) EVP_DigestUpdate(m_context->running, bytes.data(), static_cast<size_t>(bytes.size()));
}

QByteArray Sha256::peek() const {
    Context copy;
    if (!copy.running || EVP_MD_CTX_copy_ex(copy.running, m_context->running) != 1) throw std::bad_alloc();
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(copy.running, reinterpret_cast<unsigned char*>(digest.data()), &length);
    return digest;
}

QString Sha256::peekHex() const { return hexOf(peek()); }

QString Sha256::hexOf(QByteArrayView bytes) { return QString::fromLatin1(bytes.toByteArray().toHex()); }

} // namespace vellora
