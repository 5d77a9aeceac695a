#pragma once

#include <exception>

namespace notes {

// The calling task was cancelled (its stop was requested). Not a
// NotesAPIError: nothing failed, the caller asked to stop. The notes client
// depends on nothing of the application, so this is its own type, not the
// application's cancellation error.
class CancelledError : public std::exception {
public:
    const char* what() const noexcept override { return "The Notes request was cancelled."; }
};

} // namespace notes
