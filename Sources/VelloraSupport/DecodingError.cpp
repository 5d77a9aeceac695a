/*
 * Pairs each error kind with its sentence: three factories quote the key in fixed wording, while
 * dataCorrupted passes the caller's text through unchanged.
 */
#include "VelloraSupport/DecodingError.h"

namespace vellora {

DecodingError DecodingError::keyNotFound(const QString& key) {
    return {Kind::keyNotFound, QStringLiteral("No value associated with key \"") + key + QStringLiteral("\".")};
}

DecodingError DecodingError::valueNotFound(const QString& key) {
    return {Kind::valueNotFound, QStringLiteral("Expected a value for key \"") + key + QStringLiteral("\" but found null.")};
}

// `expected` is read as Latin-1, and the sentence does not name the type that was found.
DecodingError DecodingError::typeMismatch(const QString& key, const char* expected) {
    return {Kind::typeMismatch,
            QStringLiteral("Expected ") + QLatin1String(expected) + QStringLiteral(" for key \"") + key + QStringLiteral("\".")};
}

DecodingError DecodingError::dataCorrupted(const QString& description) { return {Kind::dataCorrupted, description}; }

} // namespace vellora
