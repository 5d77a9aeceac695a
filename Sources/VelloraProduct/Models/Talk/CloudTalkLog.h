/*
 * Declares the log calls of a Cloud Talk conversation as free functions that all take the log to
 * write to as their first argument. They return nothing and hold no state, so they may be called
 * in any order. Optional arguments may be left empty, and the line is then written with a
 * placeholder.
 */
#pragma once

#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraRealtimeVoiceIntegration/LiveServerEvent.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudAvailability.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudSession.h"

#include <QString>
#include <cstdint>
#include <exception>
#include <optional>

namespace vellora::CloudTalkLog {

// The engine's log lines that carry values, written outside its coroutines:
// GCC 12 mishandles temporaries and references kept in a coroutine frame.
// Identifiers are hashed, codes, reasons, phases and counts public.
void startBlocked(const DiagnosticLog& log, const QString& sentence);
void refusedByAvailability(const DiagnosticLog& log, const VoiceCloudFailure& refusal);
// Also reads the current microphone permission itself, so the caller passes only the language.
void startRequested(const DiagnosticLog& log, const QString& language);
void microphoneAccess(const DiagnosticLog& log, bool allowed, std::uint64_t milliseconds);
void sessionOpened(const DiagnosticLog& log, const VoiceCloudLiveOpening& opening, std::uint64_t milliseconds);
void live(const DiagnosticLog& log, std::uint64_t milliseconds);
void startFailed(const DiagnosticLog& log, const std::exception& error);
// An empty document is logged as cloud voice not being enabled. A check that failed belongs to
// availabilityFailed instead.
void availability(const DiagnosticLog& log, const std::optional<VoiceCloudAvailability>& document);
void availabilityFailed(const DiagnosticLog& log, const std::exception& error);
void stopRequested(const DiagnosticLog& log, const QString& reason, double seconds, qint64 lines, qint64 changes);
// The argument measured is the time counted here and providerSeconds the provider's figure, which
// is logged as -1 when absent.
void closed(const DiagnosticLog& log, const QString& sessionID, const QString& reason, const VoiceCloudSession& session,
            double measured, std::optional<double> providerSeconds);
// Takes an exception_ptr, so a caller can store the error in a catch block and log it later. A
// null pointer writes nothing.
void closeReportFailed(const DiagnosticLog& log, const QString& sessionID, std::exception_ptr error);
void peerCloseSlow(const DiagnosticLog& log, double bound);
void closeDidNotArrive(const DiagnosticLog& log, double timeout);
void settled(const DiagnosticLog& log, int attempt, const VoiceCloudSession& session);
void stillSettling(const DiagnosticLog& log, int attempts);
void settledOnReopen(const DiagnosticLog& log, const VoiceCloudSession& session);
void sessionStarted(const DiagnosticLog& log, const std::optional<QString>& providerSessionID);
// Takes only the case and not the event, so no payload can reach the log through this call.
void eventIgnored(const DiagnosticLog& log, LiveServerEvent::Case kind);
void sessionClosed(const DiagnosticLog& log, const std::optional<QString>& reason, std::optional<double> seconds);
void connectionLost(const DiagnosticLog& log, const QString& phase);

} // namespace vellora::CloudTalkLog
