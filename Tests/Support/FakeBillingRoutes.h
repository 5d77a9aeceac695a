/*
 * Fakes the credit part of a billing service: it installs three routes whose handlers answer from
 * one shared state, which the test scripts through setters and inspects through counters and
 * copies. A checkout creates a purchase for its key or finds the earlier one, and a status read
 * looks the purchase up by its checkout id. The handlers and the test's calls take the same mutex,
 * so a setting changes between requests, not in the middle of one.
 */
#pragma once

#include "FakeService.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The credit routes of the billing service under "/api/v1/billing/": the
// catalogue, a checkout replayed by its Idempotency-Key (one purchase per
// key) and the checkout status, which moves through a scripted progression.
namespace vellora::test::billing {

// `id` is inserted as it is, so it must not need JSON escaping.
inline std::string packJson(const std::string& id, long long credits, long long cents) {
    return R"({"id":")" + id + R"(","credits":)" + std::to_string(credits) + R"(,"amountCents":)" + std::to_string(cents)
           + R"(,"currency":"usd"})";
}

// Two packs and a custom range of 1,000 to 10,000 credits in steps of 500 at one cent.
inline std::string catalogueJson(const std::string& extra = "") {
    // `extra` follows the last member directly, so it has to bring its own leading comma, as in
    // ,"note":1.
    return R"({"packs":[)" + packJson("pack_small", 1000, 1000) + "," + packJson("pack_large", 5000, 4500)
           + R"(],"custom":{"minCredits":1000,"maxCredits":10000,"stepCredits":500,"amountCentsPerCredit":1,"currency":"usd"},)"
             R"("requiresPro":false)"
           + extra + "}";
}

class FakeCreditRoutes {
public:
    // A checkout answer that drops the connection instead.
    static constexpr int dropConnection = -1;

    // `body` and `credits` come from the first request with this key; a replay does not change
    // them.
    struct Purchase {
        std::string key;
        std::string checkoutID;
        std::string body;
        long long credits = 0;
    };

    explicit FakeCreditRoutes(FakeService& service) : m_state(std::make_shared<State>()) { install(service); }

    void install(FakeService& service) {
        // Each handler holds its own reference to the state, so the routes keep working after this
        // object is gone. Installing on a second service makes both share purchases and settings.
        auto state = m_state;
        service.on("GET", "/api/v1/billing/credit-packs", [state](const FakeService::Request&) {
            std::lock_guard lock(state->mutex);
            ++state->catalogueRequests;
            FakeService::Response response = FakeService::Response::json(state->catalogueStatus, state->catalogue);
            response.delay = state->catalogueDelay;
            return response;
        });
        service.on("POST", "/api/v1/billing/credit-packs/checkout", [state](const FakeService::Request& request) {
            std::lock_guard lock(state->mutex);
            // Called with the mutex held, so an observer that calls a setter or getter of this
            // object would deadlock.
            if (state->checkoutObserver) state->checkoutObserver(request);
            // Noted before any refusal or drop, so every attempt shows up and a retry appears as a
            // repeated key.
            state->checkoutKeys.push_back(request.header("Idempotency-Key"));
            FakeService::Response response;
            response.delay = state->checkoutDelay;
            // A refusal is returned as given, with its own delay instead of the checkout delay,
            // and creates no purchase.
            if (state->checkoutRefusal) return *state->checkoutRefusal;
            const std::string key = request.header("Idempotency-Key");
            auto found = state->purchases.find(key);
            if (found == state->purchases.end()) {
                // Purchases are never removed, so the size gives a fresh number each time:
                // cs_test_1, then cs_test_2. The route for status reads accepts ids of this form.
                Purchase purchase{key, "cs_test_" + std::to_string(state->purchases.size() + 1), request.body,
                                  state->creditsOf(request.body)};
                found = state->purchases.emplace(key, purchase).first;
            }
            // Comes after the purchase is stored: the client loses the answer, but a retry with
            // the same key finds the same checkout id.
            if (state->dropNextCheckouts > 0) {
                --state->dropNextCheckouts;
                response.body = "{}";
                response.truncate = true;
                return response;
            }
            const std::string& id = found->second.checkoutID;
            response.status = 200;
            response.body =
                R"({"id":")" + id + R"(","url":"https://checkout.pay.vellora.app/c/pay/)" + id + R"(","status":"open"})";
            return response;
        });
        service.on("GET", "/api/v1/billing/checkout/cs_[A-Za-z0-9_]+", [state](const FakeService::Request& request) {
            std::lock_guard lock(state->mutex);
            const std::string id = request.path.substr(request.path.rfind('/') + 1);
            ++state->statusRequests;
            // An id with no purchase is still answered with status 200, with 0 credits unless a
            // mismatch is set.
            long long credits = 0;
            for (const auto& [key, purchase] : state->purchases)
                if (purchase.checkoutID == id) credits = purchase.credits;
            std::string status = "open";
            if (!state->statuses.empty()) {
                status = state->statuses.front();
                // The last status stays in the list: {"open", "complete"} answers open once and
                // complete from then on. An empty list answers "open".
                if (state->statuses.size() > 1) state->statuses.erase(state->statuses.begin());
            }
            // A value set for a mismatch replaces the true one; each of the three can be set
            // without the others.
            const std::string replyID = state->statusID.value_or(id);
            const std::string kind = state->statusKind.value_or("credit_pack");
            const long long replyCredits = state->statusCredits.value_or(credits);
            return FakeService::Response::json(200, R"({"id":")" + replyID + R"(","status":")" + status + R"(","kind":")" + kind
                                                        + R"(","credits":)" + std::to_string(replyCredits) + "}");
        });
    }

    void setCatalogue(std::string json, int status = 200) {
        std::lock_guard lock(m_state->mutex);
        m_state->catalogue = std::move(json);
        m_state->catalogueStatus = status;
    }
    void setCatalogueDelay(std::chrono::milliseconds delay) {
        std::lock_guard lock(m_state->mutex);
        m_state->catalogueDelay = delay;
    }
    void setCheckoutDelay(std::chrono::milliseconds delay) {
        std::lock_guard lock(m_state->mutex);
        m_state->checkoutDelay = delay;
    }
    // The next `count` checkouts are recorded as purchases but their answers are lost.
    void dropCheckouts(int count) {
        std::lock_guard lock(m_state->mutex);
        // Replaces what is left of an earlier count instead of adding to it.
        m_state->dropNextCheckouts = count;
    }
    void refuseCheckouts(std::optional<FakeService::Response> refusal) {
        std::lock_guard lock(m_state->mutex);
        // Stays in force for every checkout until it is set to nullopt.
        m_state->checkoutRefusal = std::move(refusal);
    }
    // The statuses the next reads answer, the last one repeated.
    void setStatuses(std::vector<std::string> statuses) {
        std::lock_guard lock(m_state->mutex);
        m_state->statuses = std::move(statuses);
    }
    // Status replies that do not belong to the checkout asked for.
    void setStatusMismatch(std::optional<std::string> id, std::optional<std::string> kind, std::optional<long long> credits) {
        std::lock_guard lock(m_state->mutex);
        // A nullopt restores the true value for that field.
        m_state->statusID = std::move(id);
        m_state->statusKind = std::move(kind);
        m_state->statusCredits = credits;
    }

    // Runs on the service's thread as each checkout request arrives.
    void observeCheckouts(std::function<void(const FakeService::Request&)> observer) {
        std::lock_guard lock(m_state->mutex);
        // An empty function removes the observer.
        m_state->checkoutObserver = std::move(observer);
    }

    std::vector<std::string> checkoutKeys() const {
        std::lock_guard lock(m_state->mutex);
        // One entry per request in order of arrival: two attempts with one key give two entries
        // here but a purchaseCount() of 1.
        return m_state->checkoutKeys;
    }
    std::size_t purchaseCount() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->purchases.size();
    }
    std::vector<Purchase> purchases() const {
        std::lock_guard lock(m_state->mutex);
        std::vector<Purchase> all;
        // The map yields the purchases sorted by key, not in the order they were made.
        for (const auto& [key, purchase] : m_state->purchases) all.push_back(purchase);
        return all;
    }
    int catalogueRequests() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->catalogueRequests;
    }
    int statusRequests() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->statusRequests;
    }

private:
    // Shared by the route handlers and the test; the mutex guards every other field, and creditsOf
    // reads none of them.
    struct State {
        mutable std::mutex mutex;
        std::string catalogue = catalogueJson();
        int catalogueStatus = 200;
        std::chrono::milliseconds catalogueDelay{0};
        std::chrono::milliseconds checkoutDelay{0};
        int dropNextCheckouts = 0;
        std::optional<FakeService::Response> checkoutRefusal;
        std::vector<std::string> statuses;
        std::optional<std::string> statusID;
        std::optional<std::string> statusKind;
        std::optional<long long> statusCredits;
        std::function<void(const FakeService::Request&)> checkoutObserver;
        std::vector<std::string> checkoutKeys;
        std::map<std::string, Purchase> purchases;
        int catalogueRequests = 0;
        int statusRequests = 0;

        // The credits a checkout body buys: its "credits", else those of its pack.
        long long creditsOf(const std::string& body) const {
            // The 10 is the length of "credits": with its quotes and colon, so {"credits":2500}
            // gives 2500. An explicit amount wins over a pack name in the same body.
            if (const auto at = body.find("\"credits\":"); at != std::string::npos) return std::stoll(body.substr(at + 10));
            if (body.find("pack_small") != std::string::npos) return 1000;
            if (body.find("pack_large") != std::string::npos) return 5000;
            return 0;
        }
    };
    std::shared_ptr<State> m_state;
};

} // namespace vellora::test::billing
