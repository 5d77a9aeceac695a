#pragma once

#include "FakeService.h"

#include <optional>
#include <string>

// Answers of the account service's request pipeline: its refusal bodies and
// the faults the pipeline must survive.
namespace vellora::test::cloud {

// {"error": {"code", "message", "details": {"reason"}}}, each part only when given.
inline std::string refusalBody(const std::optional<std::string>& code, const std::optional<std::string>& message = std::nullopt,
                               const std::optional<std::string>& reason = std::nullopt) {
    std::string error;
    auto add = [&error](const std::string& member) {
        if (!error.empty()) error += ',';
        error += member;
    };
    if (code) add("\"code\":\"" + *code + "\"");
    if (message) add("\"message\":\"" + *message + "\"");
    if (reason) add("\"details\":{\"reason\":\"" + *reason + "\"}");
    return "{\"error\":{" + error + "}}";
}

inline FakeService::Response refusal(int status, const std::optional<std::string>& code,
                                     const std::optional<std::string>& message = std::nullopt,
                                     const std::optional<std::string>& reason = std::nullopt) {
    return FakeService::Response::json(status, refusalBody(code, message, reason));
}

// 401: the token is not (or no longer) accepted.
inline FakeService::Response unauthorized() { return refusal(401, "unauthorized", "Sign in."); }

// 403 to the credit-pack checkout when packs cannot be bought.
inline FakeService::Response creditPacksUnavailable(const std::optional<std::string>& reason = std::nullopt) {
    return refusal(403, "credit_packs_unavailable", "Credit packs are not sold here.", reason);
}

inline FakeService::Response conflict(const std::string& code, const std::string& message) { return refusal(409, code, message); }

inline FakeService::Response tooManyRequests() { return refusal(429, "rate_limited", "Slow down."); }

// A body that is not JSON.
inline FakeService::Response malformed(int status) { return FakeService::Response::json(status, "{\"error\": {\"code\""); }

// A body of exactly `bytes` bytes that is valid JSON: a string padded with blanks.
inline FakeService::Response paddedJson(int status, std::size_t bytes) {
    std::string body = "{\"padding\":\"\"}";
    if (bytes > body.size()) body.insert(body.size() - 2, std::string(bytes - body.size(), ' '));
    return FakeService::Response::json(status, body);
}

} // namespace vellora::test::cloud
