#pragma once

#include <QSet>
#include <QString>

namespace vellora {

// The payment pages the application may open: the hosts of the hosted
// checkout and the billing portal, and the web application named when an
// address is refused. Settings of the build (CMake cache variables).
struct BillingHosts {
    static const QSet<QString>& checkout();
    static const QSet<QString>& portal();
    // The web application's address without a scheme ("host/app").
    static QString webApplication();
};

} // namespace vellora
