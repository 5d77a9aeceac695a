#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace vellora {

// The component a log line comes from. The raw value is what the journal and
// the file log show.
enum class DiagnosticCategory {
    capture,
    talkAudio,
    vad,
    speech,
    talk,
    organizer,
    cloud,
    auth,
    storage,
    updates,
    app,
    cloudTalk,
};

// Severity of a log line; the raw value equals the case name.
enum class DiagnosticLevel { debug, info, notice, error, fault };

namespace diagnostic_category {
inline constexpr std::array allCases{
    DiagnosticCategory::capture, DiagnosticCategory::talkAudio, DiagnosticCategory::vad,   DiagnosticCategory::speech,
    DiagnosticCategory::talk,    DiagnosticCategory::organizer, DiagnosticCategory::cloud, DiagnosticCategory::auth,
    DiagnosticCategory::storage, DiagnosticCategory::updates,   DiagnosticCategory::app,   DiagnosticCategory::cloudTalk,
};
} // namespace diagnostic_category

// "capture", "talk-audio", … (ASCII, valid for the life of the program).
const char* rawValue(DiagnosticCategory category) noexcept;
// "debug", "info", "notice", "error", "fault".
const char* rawValue(DiagnosticLevel level) noexcept;

QString categoryName(DiagnosticCategory category);
// The category whose raw value is `raw`, or none.
std::optional<DiagnosticCategory> categoryFromRawValue(QStringView raw);

} // namespace vellora
