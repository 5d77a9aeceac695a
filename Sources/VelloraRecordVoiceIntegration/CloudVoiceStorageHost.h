#pragma once

#include <QString>

namespace vellora {

// The object storage that accepts presigned part uploads. Its public domain
// is a setting of the build (VELLORA_OBJECT_STORAGE_DOMAIN).
struct CloudVoiceStorageHost {
    static QString domain();

    // A virtual-hosted-style regional bucket host, matched whole and
    // case-sensitively: "<bucket>.s3.<region>.<domain>" or the same under
    // ".cn", with a bucket label of 3 to 63 characters of a-z, 0-9 and "-"
    // that begins and ends with a letter or digit, and a region such as
    // "eu-west-1".
    static bool isBucketHost(const QString& host);
};

} // namespace vellora
