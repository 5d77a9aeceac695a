#pragma once

// Readers of the realtime voice records beyond those of RecordJson: numbers
// that may be integers or fractions, maps of text, lists of integers.
// Private to the realtime voice module.

#include "VelloraSupport/RecordJson.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace vellora::realtime {

double number(const QJsonObject& object, const QString& key);
std::optional<double> optionalNumber(const QJsonObject& object, const QString& key);
std::optional<bool> optionalBoolean(const QJsonObject& object, const QString& key);
std::optional<std::map<QString, QString>> optionalTextMap(const QJsonObject& object, const QString& key);
std::vector<qint64> integers(const QJsonObject& object, const QString& key);

// A pattern that must match the whole text (no final line break let
// through, unlike "$").
class WholePattern {
public:
    explicit WholePattern(const QString& pattern) : m_expression(QRegularExpression::anchoredPattern(pattern)) {}
    bool matches(const QString& text) const { return m_expression.match(text).hasMatch(); }

private:
    QRegularExpression m_expression;
};

template <typename T, typename Read>
std::optional<T> optionalRecord(const QJsonObject& object, const QString& key, Read read) {
    if (auto nested = record::optionalObject(object, key)) return read(*nested);
    return std::nullopt;
}

} // namespace vellora::realtime
