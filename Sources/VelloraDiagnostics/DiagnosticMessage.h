#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>
#include <concepts>
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

// A log message is written as string literals and marked values, in order:
//
//     log.notice("Diagnostics exported: logs=", Public(count), " bytes=", Public(bytes));
//     log.info("Signed in: account=", Hashed(email), " token=", Private(token));
//     log.error("Upload failed: ", ErrorValue(error, isProductAuthored(error)));
//
// Literal parts are written as given (never cut or cleaned). Every inserted
// value carries its mark, and a runtime text without a mark does not compile:
//   Public(x)    the value's text, cut to 240 scalars, controls and line or
//                paragraph separators turned into blanks;
//   Private(x)   "<private>"; the value (of any type) is never turned into text;
//   Hashed(x)    "<hash:" + first 12 hex digits of SHA-256 of the value's
//                UTF-8 text (uncleaned) + ">";
//   ErrorValue(e, describe)  "type(domain:code)", plus a blank and the
//                cleaned description when `describe` is true.
// Values: QString, QStringView, QLatin1String, UTF-8 const char*/std::string/
// std::string_view, bool, integers, double ("%.3f" in the C locale; inf,
// -inf, nan), QUuid (lower case, hyphens).
// A mark holds a reference to its value: use it inside the log call only.
// A message built in steps uses the builder and is passed as one message:
//
//     DiagnosticMessage::StringInterpolation text(0, 2);
//     text.appendLiteral("Routes:");
//     for (const QString& route : routes) text.appendPublic(route);
//     log.info(DiagnosticMessage(std::move(text)));
namespace vellora {

enum class DiagnosticPrivacy { Public, Private, Hash };

template <typename T>
struct DiagnosticValue {
    const T& value;
    DiagnosticPrivacy privacy;
};

template <typename T>
DiagnosticValue<T> Public(const T& value) {
    return {value, DiagnosticPrivacy::Public};
}
// A private value keeps nothing of the value, so any type may be marked.
struct DiagnosticPrivateValue {};
template <typename T>
DiagnosticPrivateValue Private(const T&) {
    return {};
}
template <typename T>
DiagnosticValue<T> Hashed(const T& value) {
    return {value, DiagnosticPrivacy::Hash};
}

struct DiagnosticErrorValue {
    const std::exception& error;
    bool describe;
};
inline DiagnosticErrorValue ErrorValue(const std::exception& error, bool describe) { return {error, describe}; }

// Implemented by error types that name their own domain and code in log lines.
// Others render as: vellora::FileError → domain "posix" and errno;
// std::system_error → its category name and value; anything else → its type
// name as domain and code 0.
class DiagnosticErrorIdentity {
public:
    virtual ~DiagnosticErrorIdentity() = default;
    virtual QString errorDomain() const = 0;
    virtual long long errorCode() const = 0;
};

// The finished text of one log message.
class DiagnosticMessage {
public:
    DiagnosticMessage() = default;
    // A plain literal: its text exactly as written (UTF-8).
    template <std::size_t N>
    DiagnosticMessage(const char (&literal)[N]) : m_text(QString::fromUtf8(literal, qsizetype(N) - 1)) {}

    class StringInterpolation;
    // The text a builder rendered.
    DiagnosticMessage(StringInterpolation&& builder);

    // Builds a message from literal parts and marked values (see above).
    template <typename... Parts>
    static DiagnosticMessage make(const Parts&... parts);

    const QString& text() const noexcept { return m_text; }
    QString&& takeText() noexcept { return std::move(m_text); }

    // The public rendering: first 240 scalars, Cc controls and U+2028/U+2029
    // replaced by one blank each, everything else kept.
    static QString sanitize(QStringView value);

    // Builder of an interpolated message; `rendered` grows part by part.
    class StringInterpolation {
    public:
        StringInterpolation(qsizetype literalLength, qsizetype interpolations);

        template <std::size_t N>
        void appendLiteral(const char (&literal)[N]) {
            appendUtf8(literal, qsizetype(N) - 1);
        }

        template <typename T>
        void appendInterpolation(const DiagnosticValue<T>& marked);
        void appendInterpolation(const DiagnosticPrivateValue&) { appendPrivate(); }
        void appendInterpolation(const DiagnosticErrorValue& error);

        const QString& rendered() const noexcept { return m_rendered; }
        QString&& take() noexcept { return std::move(m_rendered); }

        // The parts of appendInterpolation, usable on their own.
        void appendPublic(QStringView text);
        void appendPrivate();
        void appendHash(QStringView text);
        void appendHashOfBytes(std::string_view utf8);
        void appendUtf8(const char* literal, qsizetype length);

        template <std::size_t N>
        void append(const char (&literal)[N]) {
            appendLiteral(literal);
        }
        template <typename T>
        void append(const DiagnosticValue<T>& marked) {
            appendInterpolation(marked);
        }
        void append(const DiagnosticPrivateValue& value) { appendInterpolation(value); }
        void append(const DiagnosticErrorValue& error) { appendInterpolation(error); }

    private:
        QString m_rendered;
    };

private:
    explicit DiagnosticMessage(QString text) : m_text(std::move(text)) {}
    QString m_text;
};

inline DiagnosticMessage::DiagnosticMessage(StringInterpolation&& builder) : m_text(builder.take()) {}

namespace diagnostic_detail {

template <typename T>
concept Integer =
    std::integral<T> && !std::same_as<
        T,
        bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> && !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>;

template <typename T>
concept Utf8Text = std::same_as<T, std::string> || std::same_as<T, std::string_view> || std::same_as<
    T, const char*> || std::same_as<T, char*> ||(std::is_array_v<T>&& std::same_as<std::remove_extent_t<T>, char>);

template <typename T>
concept QtText = std::same_as<T, QString> || std::same_as<T, QStringView> || std::same_as<T, QLatin1String>;

QString integerText(long long value);
QString integerText(unsigned long long value);
QString doubleText(double value);
QString boolText(bool value);
QString uuidText(const QUuid& value);

template <typename T>
std::string_view utf8View(const T& value) {
    if constexpr (std::is_array_v<T>)
        return std::string_view(value);
    else if constexpr (std::is_pointer_v<T>)
        return value ? std::string_view(value) : std::string_view();
    else
        return std::string_view(value);
}

// The text of a non-textual value.
template <typename T>
QString valueText(const T& value) {
    if constexpr (std::same_as<T, bool>)
        return boolText(value);
    else if constexpr (Integer<T> && std::is_signed_v<T>)
        return integerText(static_cast<long long>(value));
    else if constexpr (Integer<T>)
        return integerText(static_cast<unsigned long long>(value));
    else if constexpr (std::floating_point<T>)
        return doubleText(static_cast<double>(value));
    else if constexpr (std::same_as<T, QUuid>)
        return uuidText(value);
    else
        static_assert(sizeof(T) == 0, "this value type cannot be logged; convert it to text or a number first");
}

template <typename T>
constexpr qsizetype literalLength(const T&) {
    return 0;
}
template <std::size_t N>
constexpr qsizetype literalLength(const char (&)[N]) {
    return qsizetype(N) - 1;
}
template <typename T>
constexpr qsizetype interpolationCount(const T&) {
    return 1;
}
template <std::size_t N>
constexpr qsizetype interpolationCount(const char (&)[N]) {
    return 0;
}

} // namespace diagnostic_detail

template <typename T>
void DiagnosticMessage::StringInterpolation::appendInterpolation(const DiagnosticValue<T>& marked) {
    using namespace diagnostic_detail;
    switch (marked.privacy) {
    case DiagnosticPrivacy::Private:
        appendPrivate();
        return;
    case DiagnosticPrivacy::Public:
        if constexpr (std::same_as<T, QLatin1String>)
            appendPublic(QString(marked.value));
        else if constexpr (QtText<T>)
            appendPublic(QStringView(marked.value));
        else if constexpr (Utf8Text<T>)
            appendPublic(QString::fromUtf8(utf8View(marked.value)));
        else
            appendPublic(valueText(marked.value));
        return;
    case DiagnosticPrivacy::Hash:
        if constexpr (std::same_as<T, QLatin1String>)
            appendHash(QString(marked.value));
        else if constexpr (QtText<T>)
            appendHash(QStringView(marked.value));
        else if constexpr (Utf8Text<T>)
            appendHashOfBytes(utf8View(marked.value));
        else
            appendHash(valueText(marked.value));
        return;
    }
}

template <typename... Parts>
DiagnosticMessage DiagnosticMessage::make(const Parts&... parts) {
    StringInterpolation builder((diagnostic_detail::literalLength(parts) + ... + 0),
                                (diagnostic_detail::interpolationCount(parts) + ... + 0));
    (builder.append(parts), ...);
    return DiagnosticMessage(builder.take());
}

} // namespace vellora
