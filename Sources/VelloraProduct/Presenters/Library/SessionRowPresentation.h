#pragma once

#include "VelloraSupport/RawValue.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace vellora {

// The calendar a sessions list is read in: Gregorian days in `zone`, names
// and formats of `locale`.
struct SessionCalendar {
    QTimeZone zone = QTimeZone::systemTimeZone();
    QLocale locale;
};

// One entry of a sessions list (the sessions of this computer, or the cloud
// recordings), as its row shows it. A plain value; `id` is unique in a list.
struct SessionRowPresentation {
    enum class Kind { recording, conversation, cloudRecording };
    enum class Status { needsAttention, waitingForModel, waitingForHelper };
    enum class Ending { cancelled, noSpeech };

    QString id;
    Kind kind = Kind::recording;
    QString title;
    int notesChanged = 0; // never negative
    std::optional<Status> status;
    std::optional<Ending> ending;
    std::optional<QDateTime> date; // absent when the time stamp did not parse

    SessionRowPresentation() = default;
    SessionRowPresentation(QString id, Kind kind, QString title, int notesChanged, std::optional<Status> status,
                           std::optional<Ending> ending, std::optional<QDateTime> date);

    bool quiet() const noexcept { return ending.has_value(); }
    QString symbol() const;
    QString kindName() const;
    // "· 3 notes changed"; none below 1.
    std::optional<QString> changeSummary() const;
    // Hours and minutes in the locale's short time style; empty without a date.
    QString time(const SessionCalendar& calendar) const;
    QString accessibilityLabel(const SessionCalendar& calendar) const;
    SessionRowPresentation dated(const QDateTime& date) const;

    friend bool operator==(const SessionRowPresentation&, const SessionRowPresentation&) = default;
};

// The enumerations' texts, which are also what the user reads; rawValue()
// and fromRawValue() turn them into each other.
template <>
struct RawValues<SessionRowPresentation::Kind> {
    static constexpr std::pair<SessionRowPresentation::Kind, const char*> cases[] = {
        {SessionRowPresentation::Kind::recording, "recording"},
        {SessionRowPresentation::Kind::conversation, "conversation"},
        {SessionRowPresentation::Kind::cloudRecording, "cloudRecording"},
    };
};
template <>
struct RawValues<SessionRowPresentation::Status> {
    static constexpr std::pair<SessionRowPresentation::Status, const char*> cases[] = {
        {SessionRowPresentation::Status::needsAttention, "Needs attention"},
        {SessionRowPresentation::Status::waitingForModel, "Waiting for the speech model"},
        {SessionRowPresentation::Status::waitingForHelper, "Waiting for the transcription helper"},
    };
};
template <>
struct RawValues<SessionRowPresentation::Ending> {
    static constexpr std::pair<SessionRowPresentation::Ending, const char*> cases[] = {
        {SessionRowPresentation::Ending::cancelled, "Cancelled"},
        {SessionRowPresentation::Ending::noSpeech, "No speech"},
    };
};

} // namespace vellora
