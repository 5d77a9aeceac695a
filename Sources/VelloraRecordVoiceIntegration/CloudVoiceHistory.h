/*
 * Holds plain value types for a session's change history and for the result of an undo. A
 * CloudVoiceHistory page owns its entries, each pairing a change receipt with an undo receipt if
 * one came with it, and the static fromJson functions build them from JSON. The types carry no
 * link to the client or the request they came from.
 */
#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vellora {

// One saved-note batch of a session's change history.
struct CloudVoiceChangeReceipt {
    struct Change {
        QString noteID;
        QString title;
        // Empty when no earlier revision was given, so users of it must handle that case; revision
        // itself is required.
        std::optional<qint64> previousRevision;
        qint64 revision = 0;
        QStringList operationIDs;

        static Change fromJson(const QJsonValue& value);
        friend bool operator==(const Change&, const Change&) = default;
    };

    qint64 schemaVersion = 0;
    QString batchID;
    QString sessionID;
    QString kind;
    QString disposition;
    // Kept as the text the service sent, like createdAt; the reader does not parse it.
    QString sequence;
    QString createdAt;
    std::vector<Change> changes;

    static CloudVoiceChangeReceipt fromJson(const QJsonValue& value);
    friend bool operator==(const CloudVoiceChangeReceipt&, const CloudVoiceChangeReceipt&) = default;
};

// The answer to undoing a batch.
struct CloudVoiceUndoReceipt {
    struct Change {
        QString noteID;
        qint64 revision = 0;
        bool trashed = false;

        static Change fromJson(const QJsonValue& value);
        friend bool operator==(const Change&, const Change&) = default;
    };

    qint64 schemaVersion = 0;
    QString batchID;
    QString sessionID;
    QString operationId;
    QString createdAt;
    std::vector<Change> changes;

    static CloudVoiceUndoReceipt fromJson(const QJsonValue& value);
    friend bool operator==(const CloudVoiceUndoReceipt&, const CloudVoiceUndoReceipt&) = default;
};

// One page of a session's change history, newest first.
struct CloudVoiceHistory {
    struct Entry {
        CloudVoiceChangeReceipt receipt;
        // When set, CloudVoiceClient::history has checked that its sessionID is the session asked
        // for, as it does for the receipt.
        std::optional<CloudVoiceUndoReceipt> undo;

        static Entry fromJson(const QJsonValue& value);
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    std::vector<Entry> data;
    bool hasMore = false;
    // In a page returned by CloudVoiceClient::history this is set exactly when hasMore is true,
    // and it can be passed as beforeSequence to get the next page.
    std::optional<QString> nextCursor;

    static CloudVoiceHistory fromJson(const QJsonValue& value);
    friend bool operator==(const CloudVoiceHistory&, const CloudVoiceHistory&) = default;
};

} // namespace vellora
