#pragma once

#include <QByteArray>
#include <QString>
#include <concepts>
#include <ostream>
#include <string>
#include <gtest/gtest.h>

// Tables of cases and the errors they expect.
namespace vellora::test {

// A row of a table of cases. Its `name` names the generated test (with
// caseName) and is what a failure prints for the row.
struct NamedCase {
    const char* name;
};

template <typename Case>
requires std::derived_from<Case, NamedCase>
void PrintTo(const Case& row, std::ostream* out) { *out << row.name; }

// The name generator of INSTANTIATE_TEST_SUITE_P for rows with a `name`.
inline constexpr auto caseName = [](const auto& info) { return std::string(info.param.name); };

// The description of the error of type `E` that `body` throws; a failure
// (and an empty text) when it throws nothing.
template <typename E, typename F>
QString errorOf(F&& body) {
    try {
        body();
    } catch (const E& error) {
        return error.description();
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

} // namespace vellora::test

QT_BEGIN_NAMESPACE
// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* out) { *out << '"' << bytes.toStdString() << '"'; }
QT_END_NAMESPACE
