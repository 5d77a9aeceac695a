#pragma once

#include <exception>

namespace vellora {

// Whether an error's description was written by the product (capture,
// talk and journal errors, cancellation) and may therefore be logged.
bool isProductAuthored(const std::exception& error);

} // namespace vellora
