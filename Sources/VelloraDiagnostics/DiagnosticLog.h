#pragma once

#include "VelloraDiagnostics/DiagnosticCategory.h"
#include "VelloraDiagnostics/DiagnosticMessage.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>

namespace vellora {

class UnifiedLogSink;

// The one way components log. Keep one per component, for its category:
//
//     const DiagnosticLog m_log{DiagnosticCategory::storage};
//     m_log.notice("Library opened: notes=", Public(count), " in ", Public(DiagnosticLog::milliseconds(since)), " ms");
//
// Parts are string literals and marked values (see DiagnosticMessage.h);
// a prepared DiagnosticMessage may be passed instead. Each call renders the
// marks on the caller's thread, cuts the line to 1,000 grapheme clusters and
// hands it to the file log's queue, which sends it to the journal and writes
// it to the private file log (debug lines never reach the file). It never
// fails, never throws and never waits for the disk or the journal. A DiagnosticLog is an immutable value, usable from any thread.
class DiagnosticLog {
public:
    explicit DiagnosticLog(DiagnosticCategory category) noexcept : m_category(category) {}

    DiagnosticCategory category() const noexcept { return m_category; }

    void debug(const DiagnosticMessage& message) const { write(DiagnosticLevel::debug, message.text()); }
    void info(const DiagnosticMessage& message) const { write(DiagnosticLevel::info, message.text()); }
    void notice(const DiagnosticMessage& message) const { write(DiagnosticLevel::notice, message.text()); }
    void error(const DiagnosticMessage& message) const { write(DiagnosticLevel::error, message.text()); }
    void fault(const DiagnosticMessage& message) const { write(DiagnosticLevel::fault, message.text()); }

    template <typename... Parts>
    void debug(const Parts&... parts) const {
        write(DiagnosticLevel::debug, DiagnosticMessage::make(parts...).takeText());
    }
    template <typename... Parts>
    void info(const Parts&... parts) const {
        write(DiagnosticLevel::info, DiagnosticMessage::make(parts...).takeText());
    }
    template <typename... Parts>
    void notice(const Parts&... parts) const {
        write(DiagnosticLevel::notice, DiagnosticMessage::make(parts...).takeText());
    }
    template <typename... Parts>
    void error(const Parts&... parts) const {
        write(DiagnosticLevel::error, DiagnosticMessage::make(parts...).takeText());
    }
    template <typename... Parts>
    void fault(const Parts&... parts) const {
        write(DiagnosticLevel::fault, DiagnosticMessage::make(parts...).takeText());
    }

    void log(DiagnosticLevel level, const DiagnosticMessage& message) const { write(level, message.text()); }

    // The bundle identifier of this build, or "com.dunmere.vellora" when it
    // has none. Computed once per process.
    static const QString& subsystem();

    // Whole milliseconds elapsed on the monotonic clock since `since`.
    static std::uint64_t milliseconds(std::chrono::steady_clock::time_point since) noexcept;

    // The process-wide journal sink (a JournalLogSink unless replaced).
    // Replacing it is meant for the start of a program or a test; a null
    // sink turns the journal copy off.
    static void setUnifiedLogSink(std::shared_ptr<UnifiedLogSink> sink);

    static constexpr qsizetype maximumLineCharacters = 1000;

private:
    void write(DiagnosticLevel level, QString text) const;

    DiagnosticCategory m_category;
};

} // namespace vellora
