#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// The text field of a note's draft that an edit replaces; the editor names
// it too (`NoteField.Title`), so the values are spelt as QML spells them.
namespace NoteField {
Q_NAMESPACE
QML_ELEMENT
enum Value { Title, Body, Labels };
Q_ENUM_NS(Value)
} // namespace NoteField

} // namespace vellora
