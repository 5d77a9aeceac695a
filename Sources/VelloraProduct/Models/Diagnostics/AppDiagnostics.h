#pragma once

#include "VelloraDiagnostics/DiagnosticExport.h"
#include "VelloraDiagnostics/DiagnosticLog.h"

#include <QString>
#include <optional>

namespace vellora {

class VoiceContext;

// The application's side of diagnostics: where its logs and reports live,
// the start at launch (file log, report store, launch line, audio route),
// and the application-state sections of the diagnostics archive.
class AppDiagnostics {
public:
    // The voice features' state as the "voice" section writes it.
    struct VoiceState {
        bool isLocal = true;
        bool speechModelReady = false;
        QString recordPhase;    // ready, preparing, capturing, transcribing, saved, failed
        QString talkPhase;      // ready, preparing, listening, stopping, paused, failed
        QString cloudTalkPhase; // idle, connecting, live, finalizing, ended, failed
        std::optional<bool> cloudVoiceEnabled;
        QString language;
        QString talkAvailability; // needs-account, needs-pro, checking, not-in-this-app, ready
        std::optional<QString> talkStartBlocker;
    };

    static const DiagnosticLog& log();

    // <data folder>/<bundle id>/Diagnostics, beside the library's "Local".
    static QString directory(const QString& bundleID);

    // Starts the file log in "Logs" and then the report store in
    // "MetricKit"; a failure of either is logged and otherwise ignored. Then
    // logs the launch line and the audio route. Never fails.
    static void start(const QString& bundleID);

    // The launch line from an environment summary: "Launch: version=…
    // build=… commit=… flavor=… os=… model=… memoryGB=…" (an absent key
    // gives an empty value).
    static DiagnosticMessage launchLine(const DiagnosticExport::Section& environment);

    // The "audio" and "voice" sections of the archive.
    static DiagnosticExport::Sections sections(VoiceContext& context);
    static DiagnosticExport::Section voiceSection(const VoiceState& state);
    static VoiceState voiceState(VoiceContext& context);

    // Builds the archive with these sections.
    static DiagnosticExport::Receipt exportTo(VoiceContext& context, const QString& destination);
};

} // namespace vellora
