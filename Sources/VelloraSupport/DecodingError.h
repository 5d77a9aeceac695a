#pragma once

#include "VelloraSupport/Error.h"

#include <QString>

namespace vellora {

// The failure of the JSON reader: malformed text, a missing key, a null
// where a value is required, or a value of the wrong type. Its description
// names the key, except for the one-key form of journal entries, whose
// description is exactly "Invalid number of keys found, expected one.".
class DecodingError : public Error {
public:
    enum class Kind { dataCorrupted, keyNotFound, valueNotFound, typeMismatch };

    DecodingError(Kind kind, QString description) : Error(std::move(description)), m_kind(kind) {}
    Kind kind() const noexcept { return m_kind; }

    static DecodingError keyNotFound(const QString& key);
    static DecodingError valueNotFound(const QString& key);
    static DecodingError typeMismatch(const QString& key, const char* expected);
    static DecodingError dataCorrupted(const QString& description);

private:
    Kind m_kind;
};

} // namespace vellora
