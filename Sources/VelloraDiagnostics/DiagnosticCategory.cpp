/*
 * Maps categories and levels to their fixed text through switches, and finds a category from its
 * text by trying each listed one against that same mapping, so the spellings exist in one place.
 */
#include "VelloraDiagnostics/DiagnosticCategory.h"

namespace vellora {

const char* rawValue(DiagnosticCategory category) noexcept {
    switch (category) {
    case DiagnosticCategory::capture:
        return "capture";
    case DiagnosticCategory::talkAudio:
        return "talk-audio";
    case DiagnosticCategory::vad:
        return "vad";
    case DiagnosticCategory::speech:
        return "speech";
    case DiagnosticCategory::talk:
        return "talk";
    case DiagnosticCategory::organizer:
        return "organizer";
    case DiagnosticCategory::cloud:
        return "cloud";
    case DiagnosticCategory::auth:
        return "auth";
    case DiagnosticCategory::storage:
        return "storage";
    case DiagnosticCategory::updates:
        return "updates";
    case DiagnosticCategory::app:
        return "app";
    case DiagnosticCategory::cloudTalk:
        return "cloud-talk";
    }
    // Reached only by a value outside the enumerators, such as a cast integer; the caller still
    // gets a valid string.
    return "app";
}

const char* rawValue(DiagnosticLevel level) noexcept {
    switch (level) {
    case DiagnosticLevel::debug:
        return "debug";
    case DiagnosticLevel::info:
        return "info";
    case DiagnosticLevel::notice:
        return "notice";
    case DiagnosticLevel::error:
        return "error";
    case DiagnosticLevel::fault:
        return "fault";
    }
    return "notice";
}

QString categoryName(DiagnosticCategory category) { return QString::fromLatin1(rawValue(category)); }

std::optional<DiagnosticCategory> categoryFromRawValue(QStringView raw) {
    // The match is exact and case-sensitive: "talk-audio" is found, "Talk-Audio" is not. A new
    // category must also join allCases, or its text will be written but not recognized here.
    for (const DiagnosticCategory category : diagnostic_category::allCases) {
        if (raw == QLatin1String(rawValue(category))) return category;
    }
    return std::nullopt;
}

} // namespace vellora
