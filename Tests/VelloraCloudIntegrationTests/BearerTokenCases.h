#pragma once

#include "TestCases.h"

#include <QString>

namespace vellora::test {

// The bearer tokens the session vault, the request pipeline and both voice
// clients are held to alike: each program that owns one of them runs this
// table against it.
struct BearerTokenCase : NamedCase {
    QString token;
    bool sendable;
};

inline auto bearerTokenCases() {
    return ::testing::Values(BearerTokenCase{{"printableAscii"}, QStringLiteral("tok.EN-1_2~3+4/5="), true},
                             BearerTokenCase{{"longest"}, QString(8'192, QLatin1Char('t')), true},
                             BearerTokenCase{{"oneByteTooLong"}, QString(8'193, QLatin1Char('t')), false},
                             BearerTokenCase{{"innerSpace"}, QStringLiteral("tok en"), false},
                             BearerTokenCase{{"trailingSpace"}, QStringLiteral("token "), false},
                             BearerTokenCase{{"tab"}, QStringLiteral("tok\ten"), false},
                             BearerTokenCase{{"lineBreak"}, QStringLiteral("tok\r\nX-Evil: 1"), false},
                             BearerTokenCase{{"delete"}, QStringLiteral("tok\x7f"), false},
                             BearerTokenCase{{"nonAscii"}, QStringLiteral("t\u00f6ken"), false},
                             BearerTokenCase{{"empty"}, QString(), false});
}

} // namespace vellora::test
