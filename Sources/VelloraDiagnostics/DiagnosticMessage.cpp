/*
 * Renders marked values into the text of one log line. Public text and error parts pass through
 * one cleaning loop that limits their length and keeps them on a single line, while hashed values
 * leave only a short digest. Literal parts bypass the cleaning. The helpers at the end turn
 * numbers, booleans and UUIDs into text before the builder cleans or hashes them.
 */
#include "VelloraDiagnostics/DiagnosticMessage.h"

#include "VelloraSupport/Error.h"

#include <QCryptographicHash>
#include <charconv>
#include <cmath>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <typeinfo>

namespace vellora {
namespace {

constexpr qsizetype publicScalarLimit = 240;

bool isBlanked(char16_t unit) noexcept {
    return unit < 0x20 || (unit >= 0x7f && unit <= 0x9f) || unit == 0x2028 || unit == 0x2029;
}

void appendSanitized(QString& out, QStringView value) {
    const qsizetype size = value.size();
    qsizetype scalars = 0;
    // `i` counts UTF-16 units and `scalars` counts characters. A surrogate pair moves `i` by two
    // but `scalars` by one, so the cut never splits a pair. An unpaired surrogate counts as one
    // and is kept.
    for (qsizetype i = 0; i < size && scalars < publicScalarLimit; ++i, ++scalars) {
        const char16_t unit = value[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(value[i + 1].unicode())) {
            out.append(value.mid(i, 2));
            ++i;
        } else if (isBlanked(unit)) {
            // One blank for each unit, so "a\r\nb" becomes "a", two blanks, "b", and a value
            // cannot start a new line in the log.
            out.append(QLatin1Char(' '));
        } else {
            out.append(QChar(unit));
        }
    }
}

void appendHashMark(QString& out, QByteArrayView utf8) {
    const QByteArray digest = QCryptographicHash::hash(utf8, QCryptographicHash::Sha256);
    out.append(QLatin1String("<hash:"));
    // Six bytes give twelve hex digits. Equal input gives an equal mark, so lines about the same
    // value can be matched without showing it.
    out.append(QLatin1String(digest.first(6).toHex()));
    out.append(QLatin1Char('>'));
}

// "vellora::FileError" for the dynamic type of `error`.
QString qualifiedTypeName(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    // The demangled name is allocated with malloc, hence std::free as the deleter. If demangling
    // fails, the mangled name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : mangled);
}

} // namespace

QString DiagnosticMessage::sanitize(QStringView value) {
    QString out;
    // Worst case: 240 surrogate pairs take 480 units.
    out.reserve(std::min<qsizetype>(value.size(), 2 * publicScalarLimit));
    appendSanitized(out, value);
    return out;
}

DiagnosticMessage::StringInterpolation::StringInterpolation(qsizetype literalLength, qsizetype interpolations) {
    // Eight units per value is only a first reservation; longer values make the string grow.
    m_rendered.reserve(literalLength + 8 * interpolations);
}

void DiagnosticMessage::StringInterpolation::appendPublic(QStringView text) { appendSanitized(m_rendered, text); }

void DiagnosticMessage::StringInterpolation::appendUtf8(const char* literal, qsizetype length) {
    m_rendered.append(QString::fromUtf8(literal, length));
}

void DiagnosticMessage::StringInterpolation::appendPrivate() { m_rendered.append(QLatin1String("<private>")); }

// Hashing the UTF-8 form gives a QString the same mark as a std::string holding the same text in
// UTF-8.
void DiagnosticMessage::StringInterpolation::appendHash(QStringView text) { appendHashMark(m_rendered, text.toUtf8()); }

void DiagnosticMessage::StringInterpolation::appendHashOfBytes(std::string_view utf8) {
    appendHashMark(m_rendered, QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

void DiagnosticMessage::StringInterpolation::appendInterpolation(const DiagnosticErrorValue& value) {
    const std::exception& error = value.error;
    const QString typeName = qualifiedTypeName(error);
    QString domain;
    long long code = 0;
    // The order decides: an error that names its own identity wins even if it is also a FileError
    // or a std::system_error. The casts look at the dynamic type, so derived errors match too.
    if (const auto* identity = dynamic_cast<const DiagnosticErrorIdentity*>(&error)) {
        domain = identity->errorDomain();
        code = identity->errorCode();
    } else if (const auto* fileError = dynamic_cast<const FileError*>(&error)) {
        domain = QStringLiteral("posix");
        code = fileError->systemError();
    } else if (const auto* systemError = dynamic_cast<const std::system_error*>(&error)) {
        domain = QString::fromUtf8(systemError->code().category().name());
        code = systemError->code().value();
    } else {
        // `code` stays 0 here, so an error type T renders as "T(T:0)".
        domain = typeName;
    }
    appendSanitized(m_rendered, typeName);
    m_rendered.append(QLatin1Char('('));
    // Type name, domain and description are cleaned separately, so each has its own 240-scalar
    // limit.
    appendSanitized(m_rendered, domain);
    m_rendered.append(QLatin1Char(':'));
    m_rendered.append(diagnostic_detail::integerText(code));
    m_rendered.append(QLatin1Char(')'));
    if (value.describe) {
        m_rendered.append(QLatin1Char(' '));
        appendSanitized(m_rendered, sentenceOf(error));
    }
}

namespace diagnostic_detail {

QString integerText(long long value) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString integerText(unsigned long long value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString doubleText(double value) {
    // to_chars never looks at the process locale, unlike printf.
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // Fixed notation writes every integer digit: the largest double needs 309, plus sign, point
    // and three decimals, 314 in all.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString uuidText(const QUuid& value) { return value.toString(QUuid::WithoutBraces); }

} // namespace diagnostic_detail
} // namespace vellora
