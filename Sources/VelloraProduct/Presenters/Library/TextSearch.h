#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// Where a case-insensitive search for `query` in `text` lands from `from`:
// forwards the first match starting at or after `from`, backwards the last
// one starting before it, wrapping round the text either way; -1 when the
// text holds none (or either is empty).
int findInText(const QString& text, const QString& query, int from, bool backwards);

// What the find bar says about the match at `at`: "2 of 5" (matches counted
// from the start of the text, none overlapping), "No matches" when the text
// holds none, nothing without a query.
struct FindStatus {
    QString text;
    bool noMatch = false;

    static FindStatus of(const QString& text, const QString& query, int at);
    bool operator==(const FindStatus&) const = default;
};

// The find bar's search for QML: the same search over the text it is given.
class TextSearch : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;
    Q_INVOKABLE int findIn(const QString& text, const QString& query, int from, bool backwards) const {
        return findInText(text, query, from, backwards);
    }
    // {text, noMatch} of FindStatus.
    Q_INVOKABLE QVariantMap status(const QString& text, const QString& query, int at) const;
};

} // namespace vellora
