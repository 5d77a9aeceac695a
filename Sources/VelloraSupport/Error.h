#pragma once

#include <QString>
#include <QByteArray>
#include <exception>

namespace vellora {

// Base of every error the product throws. `description()` is the finished
// sentence a user may read; what() gives the same text in UTF-8 for logs of
// last resort (std::terminate, test failures).
class Error : public std::exception {
public:
    explicit Error(QString description) : m_description(std::move(description)), m_utf8(m_description.toUtf8()) {}
    ~Error() override = default;

    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_description;
    QByteArray m_utf8;
};

// Raised by the support helpers for file-system failures; carries errno.
class FileError : public Error {
public:
    FileError(QString description, int systemError = 0) : Error(std::move(description)), m_systemError(systemError) {}
    int systemError() const noexcept { return m_systemError; }

private:
    int m_systemError;
};

// A task that was asked to stop. Thrown out of long waits so that callers can
// tell "stopped" apart from a failure.
class CancelledError : public Error {
public:
    CancelledError() : Error(QStringLiteral("The operation was cancelled.")) {}
};

// The sentence of any caught error: a product error's description, else
// what() read as UTF-8.
inline QString sentenceOf(const std::exception& error) {
    if (const auto* product = dynamic_cast<const Error*>(&error)) return product->description();
    return QString::fromUtf8(error.what());
}

} // namespace vellora
