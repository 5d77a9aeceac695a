#pragma once

#include "TestCases.h"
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

} // namespace vellora::test
