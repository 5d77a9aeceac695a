#pragma once

#include "VelloraCloudIntegration/EmailCodeError.h"

#include <QString>

namespace vellora {

class CloudError;

// The pure parts of e-mail code sign-in: judging a typed address, cleaning a
// typed code, and turning service failures into what the sheet shows.
namespace EmailCodeText {

inline const QString invalidAddress = QStringLiteral("Enter a valid email address.");
inline const QString shortCode = QStringLiteral("Enter the six-digit code from the email.");
inline const QString wrongCode =
    QString::fromUtf8("That code didn\u2019t match. Check the newest email from Vellora and try again.");
inline const QString sentRecently = QStringLiteral("A code was sent a moment ago. Wait a minute, then ask for a new one.");
inline const QString tooManyAttempts = QStringLiteral("Too many attempts. Wait a minute, then try again.");
inline const QString unavailable =
    QStringLiteral("Cloud sign-in is currently unavailable. You can keep using notes on this computer and try again later.");

// Whether a typed address may be sent (one "@", a dotted domain, no blanks,
// at most 254 characters once trimmed).
bool isPlausibleEmail(const QString& text);

// The ASCII digits of the text, at most six.
QString sanitizedCode(const QString& text);

// What a failure of each step means to the user.
EmailCodeError codeRequestFailure(const CloudError& error);
EmailCodeError codeCheckFailure(const CloudError& error);
EmailCodeError handshakeFailure(const CloudError& error);

} // namespace EmailCodeText
} // namespace vellora
