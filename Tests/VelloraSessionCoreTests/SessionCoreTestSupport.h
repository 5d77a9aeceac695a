#pragma once

#include "VelloraSupport/RecordJson.h"
#include "VelloraSupport/CanonicalJson.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <gtest/gtest.h>

namespace vellora::test {

// The sorted-key text the store writes for a record.
template <typename Record>
QByteArray text(const Record& record) {
    return json::canonical(record.toJson());
}

// Decodes a record from JSON text.
template <typename Record>
Record decode(const char* text) {
    return Record::fromJson(record::parse(QByteArray(text)));
}

// Encodes, writes, parses and decodes again.
template <typename Record>
Record roundTrip(const Record& record) {
    return Record::fromJson(record::parse(text(record)));
}

// The description of the error of type `E` thrown by `f`, or a failure.
template <typename E, typename F>
QString errorOf(F&& f) {
    try {
        f();
    } catch (const E& error) {
        return error.description();
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}


} // namespace vellora::test

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& text, std::ostream* os) { *os << text.toStdString(); }
