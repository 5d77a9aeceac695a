/*
 * Judges typed sign-in input and maps service failures to an error kind and wording, keeping no
 * state. The three mappers switch on the CloudError status: 0 counts as a network failure and
 * keeps the error's own message, while other statuses get a fixed text from the header.
 */
#include "VelloraCloudIntegration/EmailCodeSignInText.h"

#include "VelloraSupport/CloudError.h"
#include "VelloraSupport/Utf8.h"

#include <QStringList>

namespace vellora::EmailCodeText {

using Kind = EmailCodeError::Kind;

bool isPlausibleEmail(const QString& text) {
    const QString address = text.trimmed();
    if (utf8::graphemeCount(address) > 254) return false;
    // Empty parts are kept so that "a@@b.c" yields three pieces and is refused.
    const QStringList pieces = address.split(QLatin1Char('@'), Qt::KeepEmptyParts);
    if (pieces.size() != 2) return false;
    const QString& local = pieces[0];
    const QString& domain = pieces[1];
    if (local.isEmpty()) return false;
    if (!domain.contains(QLatin1Char('.')) || domain.startsWith(QLatin1Char('.')) || domain.endsWith(QLatin1Char('.')))
        return false;
    for (QChar c : address)
        if (c.isSpace()) return false;
    return true;
}

QString sanitizedCode(const QString& text) {
    QString digits;
    for (QChar c : text) {
        // The explicit range drops digits of other scripts; "12 34-5678" becomes "123456".
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits.append(c);
            if (digits.size() == 6) break;
        }
    }
    return digits;
}

EmailCodeError codeRequestFailure(const CloudError& error) {
    switch (error.status()) {
    case 0:
        return {Kind::network, error.message()};
    case 400:
    case 422:
        return {Kind::invalidEmail, invalidAddress};
    case 429:
        return {Kind::tooSoon, sentRecently};
    default:
        return {Kind::unavailable, unavailable};
    }
}

EmailCodeError codeCheckFailure(const CloudError& error) {
    switch (error.status()) {
    case 0:
        return {Kind::network, error.message()};
    case 400:
    case 401:
    case 403:
    case 422:
        return {Kind::mismatch, wrongCode};
    case 429:
        return {Kind::tooSoon, tooManyAttempts};
    default:
        return {Kind::unavailable, unavailable};
    }
}

// No typed input is judged in this step, so a 401 or 429 also reads as unavailable.
EmailCodeError handshakeFailure(const CloudError& error) {
    if (error.status() == 0) return {Kind::network, error.message()};
    return {Kind::unavailable, unavailable};
}

} // namespace vellora::EmailCodeText
