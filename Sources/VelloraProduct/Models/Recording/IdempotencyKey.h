#pragma once

#include <QString>
#include <QUuid>

namespace vellora::recording {

// A fresh idempotency key for a change that must apply at most once.
inline QString freshKey() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

} // namespace vellora::recording
