#pragma once

#include <QJsonValue>
#include <QString>
#include <optional>
#include <vector>

// Records of the record-mode voice API. Readers check only the shape: every
// required key present, not null and of its JSON type, every list element
// readable; anything else is a DecodingError that fails the whole answer.
// Unknown keys are ignored. Content (echoed identifiers, counts, cursors) is
// checked by the operation that asked.
namespace vellora {

// One record-mode session.
struct CloudVoiceSession {
    QString id;
    QString operationId;
    QString mode;
    QString language;
    QString instructions;
    QString state;
    qint64 revision = 0;
    qint64 eventSequence = 0;
    qint64 sourceBytes = 0;
    qint64 sourceSamples = 0;
    QString createdAt;
    QString updatedAt;

    static CloudVoiceSession fromJson(const QJsonValue& value);
    friend bool operator==(const CloudVoiceSession&, const CloudVoiceSession&) = default;
};

// {"session": …}: the answer of create, close input, cancel, retry, resume.
struct CloudVoiceSessionEnvelope {
    CloudVoiceSession session;
    static CloudVoiceSessionEnvelope fromJson(const QJsonValue& value);
};

// One page of the account's sessions.
struct CloudVoiceSessionPage {
    std::vector<CloudVoiceSession> sessions;
    std::optional<QString> cursor;
    bool hasMore = false;

    static CloudVoiceSessionPage fromJson(const QJsonValue& value);
    friend bool operator==(const CloudVoiceSessionPage&, const CloudVoiceSessionPage&) = default;
};

} // namespace vellora
