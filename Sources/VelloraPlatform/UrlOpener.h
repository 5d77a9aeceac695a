#pragma once

#include <QUrl>

namespace vellora {

// Opens web pages in the user's browser. An interface so that models can be
// tested without starting a browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Returns false when no browser could be asked to open the page.
    virtual bool open(const QUrl& url) = 0;
};

// Hands the address to the desktop (QDesktopServices).
class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override;
};

} // namespace vellora
