#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// Where a case-insensitive search for `query` in `text` lands from `from`:
// forwards the first match starting at or after `from`, backwards the last
// one starting before it, wrapping round the text either way; -1 when the
// text holds none (or either is empty).
int findInText(const QString& text, const QString& query, int from, bool backwards);

// The find bar's search for QML: the same search over the text it is given.
class TextSearch : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    using QObject::QObject;
    Q_INVOKABLE int findIn(const QString& text, const QString& query, int from, bool backwards) const {
        return findInText(text, query, from, backwards);
    }
};

} // namespace vellora
