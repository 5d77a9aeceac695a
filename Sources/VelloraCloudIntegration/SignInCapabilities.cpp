/*
 * Turns the service's JSON answer about sign-in into a value that starts with nothing offered and
 * gains only what the answer states in the expected shape. read() fetches the answer and leaves
 * all interpretation to fromJSON(), which does no I/O.
 */
#include "VelloraCloudIntegration/SignInCapabilities.h"

#include "VelloraCloudIntegration/ProductService.h"

namespace vellora {

SignInCapabilities SignInCapabilities::fromJSON(const notes::JSONValue& answer) {
    SignInCapabilities capabilities;
    const auto* object = answer.asObject();
    if (!object || object->empty()) return capabilities;
    if (auto methods = object->find(QStringLiteral("methods")); methods != object->end()) {
        if (const auto* items = methods->second.asArray()) {
            // Items that are not strings are skipped one by one, so ["google", 7] still yields
            // "google".
            for (const notes::JSONValue& item : *items)
                if (auto text = item.string()) capabilities.methods.append(*text);
        }
    }
    if (auto native = object->find(QStringLiteral("native")); native != object->end()) {
        const auto* nativeObject = native->second.asObject();
        if (nativeObject && !nativeObject->empty()) {
            if (auto methods = nativeObject->find(QStringLiteral("codeChallengeMethods")); methods != nativeObject->end()) {
                // Equality, not containment: ["S256", "plain"] does not qualify.
                const notes::JSONValue onlyS256(notes::JSONValue::Array{notes::JSONValue(QStringLiteral("S256"))});
                // The comparison covers type and length as well: an empty array or the bare string
                // "S256" leaves native sign-in unsupported.
                capabilities.supportsNativeSignIn = methods->second == onlyS256;
            }
        }
    }
    return capabilities;
}

QCoro::Task<SignInCapabilities> SignInCapabilities::read(ProductService service) {
    const notes::JSONValue answer =
        co_await service.request<notes::JSONValue>(QString::fromLatin1("GET"), QString::fromLatin1("auth/capabilities"));
    co_return fromJSON(answer);
}

} // namespace vellora
