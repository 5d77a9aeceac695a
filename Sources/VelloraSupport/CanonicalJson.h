#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <utility>
#include <vector>

namespace vellora::json {

struct CanonicalOptions {
    // Write "/" as "\/" (the default encoding of stored records).
    bool escapeSlash = true;
    // Write "<" and ">" as "\u003c" and "\u003e" (texts embedded in prompts).
    bool escapeAngleBrackets = false;
};

// Compact JSON with keys sorted (in Unicode scalar order) at every level,
// integers written exactly (64-bit; integral doubles below 2^53 as integers),
// other numbers in the shortest form that reads back equal, non-ASCII written as UTF-8 and
// control characters as \uXXXX (with \b \f \n \r \t short forms).
// Equal values give byte-equal text.
QByteArray canonical(const QJsonValue& value, const CanonicalOptions& options = {});
QByteArray canonical(const QJsonObject& object, const CanonicalOptions& options = {});
QByteArray canonical(const QJsonArray& array, const CanonicalOptions& options = {});

// A JSON object that keeps its members in insertion order, for bodies that
// are sent with their fields in declaration order. Values are written with
// the canonical rules (nested QJsonObjects sorted).
class OrderedObject {
public:
    OrderedObject& insert(const QString& key, const QJsonValue& value);
    OrderedObject& insert(const QString& key, const OrderedObject& nested);
    bool isEmpty() const noexcept { return m_members.empty(); }

    QByteArray toJson(const CanonicalOptions& options = {}) const;

private:
    struct Member {
        QString key;
        QJsonValue value;
        std::vector<Member> nested; // used when isNested
        bool isNested = false;
    };
    std::vector<Member> m_members;
    static void writeMembers(QByteArray& out, const std::vector<Member>& members, const CanonicalOptions& options);
};

// True when `value` is a number held as a 64-bit integer (QJsonValue reports
// both integers and doubles as Double). QJsonDocument reads every integral
// token that fits ("3", "3.0", "1e2") as an integer.
bool isInteger(const QJsonValue& value);

// Writes one JSON string literal with the canonical escaping.
void appendString(QByteArray& out, QStringView text, const CanonicalOptions& options = {});

} // namespace vellora::json
