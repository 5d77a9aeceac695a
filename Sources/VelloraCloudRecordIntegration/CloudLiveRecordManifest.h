#pragma once

#include "VelloraCloudIntegration/CloudVoiceIdentity.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <vector>

namespace vellora {

// The content of a live record's "manifest.json", version 1. Written in
// declaration order, compact, optional fields without a value left out;
// read with unknown keys ignored and a missing or mistyped required key a
// DecodingError. Values are checked by CloudLiveRecord, not here.
struct CloudLiveRecordManifest {
    struct Turn {
        QString itemID;
        QString text;
        std::optional<double> usageSeconds;
        friend bool operator==(const Turn&, const Turn&) = default;
    };

    struct Receipt {
        double reportedSeconds = 0;
        std::optional<double> providerSeconds;
        std::optional<qint64> billedSeconds;
        std::optional<qint64> billedCredits;
        std::optional<QString> settlement;
        std::optional<qint64> balanceAfter;
        QString closeReason;
        friend bool operator==(const Receipt&, const Receipt&) = default;
    };

    qint64 version = 1;
    QString localID;
    CloudVoiceIdentity identity;
    QString createdAt;
    QString language;
    std::optional<QString> sessionID;
    std::optional<QString> expiresAt;
    std::optional<qint64> creditsPerMinute;
    std::vector<Turn> turns;
    double audioSeconds = 0;
    std::optional<QString> noteID;
    std::optional<QString> noteTitle;
    std::optional<Receipt> receipt;
    std::optional<QString> interruption;
    bool finished = false;

    // The non-blank turn texts, untrimmed, joined by a blank line.
    QString transcript() const;

    QByteArray encode() const;
    static CloudLiveRecordManifest decode(const QByteArray& json);

    friend bool operator==(const CloudLiveRecordManifest&, const CloudLiveRecordManifest&) = default;
};

} // namespace vellora
