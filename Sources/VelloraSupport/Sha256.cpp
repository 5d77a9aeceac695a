/*
 * Computes SHA-256 digests through OpenSSL, either over a running state fed by add or in a single
 * call to of. peek finishes a copy of the running state, because finishing ends a context, so add
 * may go on afterwards. A moved-from object has no context left and may only be destroyed or
 * assigned to.
 */
#include "VelloraSupport/Sha256.h"

#include <openssl/evp.h>

#include <new>

namespace vellora {

// When the constructor throws, the context is still freed, because m_context is already built;
// EVP_MD_CTX_free accepts null.
struct Sha256::Context {
    EVP_MD_CTX* running = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(running); }
};

Sha256::Sha256() : m_context(std::make_unique<Context>()) {
    if (!m_context->running || EVP_DigestInit_ex(m_context->running, EVP_sha256(), nullptr) != 1) throw std::bad_alloc();
}

// Defaulted here because unique_ptr needs the complete Context to delete it.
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

std::array<unsigned char, 32> Sha256::of(QByteArrayView bytes) {
    // Fetched once: an initialisation by EVP_sha256() looks the digest up
    // each time.
    static EVP_MD* const digest = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    // EVP_DigestInit_ex resets the context, so nothing carries over from the previous call on this
    // thread.
    thread_local const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::array<unsigned char, 32> out{};
    unsigned int length = 0;
    if (!digest || !context || EVP_DigestInit_ex(context.get(), digest, nullptr) != 1
        || EVP_DigestUpdate(context.get(), bytes.data(), static_cast<size_t>(bytes.size())) != 1
        || EVP_DigestFinal_ex(context.get(), out.data(), &length) != 1)
        throw std::bad_alloc();
    return out;
}

QString Sha256::hexOf(QByteArrayView bytes) { return QString::fromLatin1(bytes.toByteArray().toHex()); }

} // namespace vellora
