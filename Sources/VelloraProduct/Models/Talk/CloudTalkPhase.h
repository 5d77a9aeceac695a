#pragma once

#include <QObject>

namespace vellora {

// Where a cloud conversation is, from idle to ended or failed; its own
// header so that views and fixtures can name it without the engine.
namespace CloudTalkPhase {
Q_NAMESPACE
enum class Value { idle, connecting, live, finalizing, ended, failed };
Q_ENUM_NS(Value)
} // namespace CloudTalkPhase

} // namespace vellora
