#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The design system's enumerations, one definition each, shared by C++ and
// QML. QML spells enumeration values with a capital letter
// (`VLTone.Success`), so the C++ values are written the same way.
namespace vellora {

namespace VLTone {
Q_NAMESPACE
QML_ELEMENT
enum Value { Neutral, Accent, Success, Warning, Danger, Recording };
Q_ENUM_NS(Value)
} // namespace VLTone

namespace VLButtonKind {
Q_NAMESPACE
QML_ELEMENT
enum Value { Primary, Secondary, Outline, Ghost, Destructive, Glass };
Q_ENUM_NS(Value)
} // namespace VLButtonKind

namespace VLButtonSize {
Q_NAMESPACE
QML_ELEMENT
enum Value { Small, Regular, Large };
Q_ENUM_NS(Value)
} // namespace VLButtonSize

namespace VLGlassLevel {
Q_NAMESPACE
QML_ELEMENT
enum Value { Panel, Menu, Control, Toast };
Q_ENUM_NS(Value)
} // namespace VLGlassLevel

namespace VLBubbleSide {
Q_NAMESPACE
QML_ELEMENT
enum Value { User, Agent };
Q_ENUM_NS(Value)
} // namespace VLBubbleSide

// The colour scheme the application asks for: the desktop's, or always
// light or always dark.
namespace VLColorScheme {
Q_NAMESPACE
QML_ELEMENT
enum Value { FollowSystem, Light, Dark };
Q_ENUM_NS(Value)
} // namespace VLColorScheme

// A choice for contrast, reduced motion or reduced transparency: the
// desktop's setting, or forced off or on ("On" means high contrast, reduced
// motion, reduced transparency).
namespace VLPreference {
Q_NAMESPACE
QML_ELEMENT
enum Value { FollowSystem, Off, On };
Q_ENUM_NS(Value)
} // namespace VLPreference

} // namespace vellora
