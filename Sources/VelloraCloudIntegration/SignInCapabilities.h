#pragma once

#include "VelloraCloudIntegration/ProductService.h"
#include "NotesLib/JSONValue.h"

#include <QCoro/QCoroTask>
#include <QStringList>

namespace vellora {

// Which sign-in methods the service offers, read from "auth/capabilities".
// Reading never fails on the answer's shape: whatever is missing or of
// another kind counts as not offered.
struct SignInCapabilities {
    QStringList methods;
    bool supportsNativeSignIn = false;

    bool offersGoogle() const { return methods.contains(QStringLiteral("google")); }

    static SignInCapabilities fromJSON(const notes::JSONValue& answer);

    // GET "auth/capabilities", unauthenticated; the pipeline's CloudError
    // passes unchanged.
    static QCoro::Task<SignInCapabilities> read(ProductService service);

    bool operator==(const SignInCapabilities&) const = default;
};

} // namespace vellora
