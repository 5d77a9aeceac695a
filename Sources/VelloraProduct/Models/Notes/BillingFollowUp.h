#pragma once

#include "VelloraProduct/Models/Notes/AccountCheckRetry.h"

#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

namespace vellora {

class UrlOpener;

// The follow-up after a payment page was opened in the browser: the pauses
// between billing reloads, the browser opener (true when the browser took
// the page) and the pause itself.
struct BillingFollowUp {
    std::vector<double> delays;
    std::function<bool(const QUrl&)> open;
    NotesPause pause;

    BillingFollowUp(std::vector<double> delays, std::function<bool(const QUrl&)> open, NotesPause pause = sleepSeconds)
        : delays(std::move(delays)), open(std::move(open)), pause(std::move(pause)) {}

    // 2, 3, 5, 10, 15 and 20 s, the given browser opener, the standard pause.
    static BillingFollowUp standard(std::shared_ptr<UrlOpener> browser);
};

} // namespace vellora
