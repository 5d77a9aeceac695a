/*
 * Tells whether a host name is a regional bucket of the object storage set at build time, using
 * one anchored pattern.
 */
#include "VelloraRecordVoiceIntegration/CloudVoiceStorageHost.h"

#include <QRegularExpression>

namespace vellora {

QString CloudVoiceStorageHost::domain() { return QString::fromUtf8(VELLORA_OBJECT_STORAGE_DOMAIN); }

// The domain is escaped, so its dots match only dots and not any character.
bool CloudVoiceStorageHost::isBucketHost(const QString& host) {
    // One expression per thread: matching is then never shared.
    thread_local const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[a-z0-9][a-z0-9-]{1,61}[a-z0-9]\\.s3\\.[a-z]{2}(?:-[a-z]+)+-[0-9]+\\.")
        + QRegularExpression::escape(domain()) + QStringLiteral("(?:\\.cn)?")));
    return pattern.match(host).hasMatch();
}

} // namespace vellora
