/*
 * Loads the notices and their manifest and accepts the pair only if the notices have the size and
 * SHA-256 the manifest states. load reads both files and passes their bytes to validate, which
 * decodes the manifest, checks its fields and then compares the notices with them. Inside, a
 * failed check throws a Failure; load catches it and returns it as a value.
 */
#include "VelloraProduct/Presenters/About/AcknowledgementsDocument.h"

#include "NotesLib/JSONValue.h"
#include "VelloraSupport/Sha256.h"

#include <QFile>
#include <QFileInfo>

namespace vellora {

namespace {

using Failure = AcknowledgementsDocument::Failure;

// The manifest's four fields once their JSON types are known to be right; their values are still
// unchecked, which is validate's work.
struct Manifest {
    qint64 schema_version = 0;
    QString updated;
    QString notices_sha256;
    qint64 notices_bytes = 0;
};

// Integers only as integer tokens: "1", 1.0 and 1e0 are not the integer 1.
Manifest decode(const QByteArray& bytes) {
    try {
        const auto value = notes::JSONValue::fromJson(bytes);
        const auto* object = value.asObject();
        if (!object) throw Failure::invalidManifest;
        const auto member = [&](const char* key) -> const notes::JSONValue& {
            const auto it = object->find(QString::fromLatin1(key));
            // A missing key ends the same way as one of the wrong type, in invalidManifest; extra
            // keys are ignored.
            if (it == object->end()) throw Failure::invalidManifest;
            return it->second;
        };
        Manifest manifest;
        const auto schema = member("schema_version").integer();
        const auto updated = member("updated").string();
        const auto digest = member("notices_sha256").string();
        const auto size = member("notices_bytes").integer();
        if (!schema || !updated || !digest || !size) throw Failure::invalidManifest;
        manifest.schema_version = *schema;
        manifest.updated = *updated;
        manifest.notices_sha256 = *digest;
        manifest.notices_bytes = *size;
        return manifest;
    } catch (const notes::JSONError&) {
        // The parser's own error is turned into a Failure, the one type validate's callers are
        // told to expect.
        throw Failure::invalidManifest;
    }
}

// Upper-case digits are refused, so a digest written in capitals is reported as invalidManifest
// and not as a mismatch.
bool lowerHex64(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() != 64) return false;
    for (const char c : bytes)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Gives nothing for an absent or empty path, a folder or a file that can't be opened. An empty
// file is still a success with no bytes, which validate then turns down.
std::optional<QByteArray> readWhole(const std::optional<QString>& path) {
    if (!path || path->isEmpty()) return std::nullopt;
    QFile file(*path);
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so without this check a partly read file
    // would pass as whole.
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

} // namespace

bool AcknowledgementsDocument::validDate(const QString& date) {
    const QByteArray bytes = date.toUtf8();
    if (bytes.size() != 10 || bytes[4] != '-' || bytes[7] != '-') return false;
    // Digits are checked one by one because toInt accepts a sign: "+1" would otherwise pass as
    // month 1.
    for (int i = 0; i < 10; ++i)
        if (i != 4 && i != 7 && !(bytes[i] >= '0' && bytes[i] <= '9')) return false;
    const int year = bytes.mid(0, 4).toInt();
    const int month = bytes.mid(5, 2).toInt();
    const int day = bytes.mid(8, 2).toInt();
    // The month must be within 1 to 12 before it indexes lengths below.
    if (year < 1 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2024 and 2000 are leap years, 1900 and 2023 are not, so 2024-02-29 is valid and 2023-02-29
    // is not.
    const bool leap = year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
    const int length = month == 2 && leap ? 29 : lengths[month - 1];
    return day <= length;
}

AcknowledgementsDocument AcknowledgementsDocument::validate(const QByteArray& notices, const QByteArray& manifestBytes) {
    const Manifest manifest = decode(manifestBytes);
    if (manifest.schema_version != 1) throw Failure::unsupportedSchema;
    if (!validDate(manifest.updated)) throw Failure::invalidDate;
    // At least one byte is demanded, so empty notices can't be accepted even with a matching
    // digest.
    if (manifest.notices_bytes < 1) throw Failure::invalidManifest;
    if (!lowerHex64(manifest.notices_sha256)) throw Failure::invalidManifest;
    // The sizes are compared first, which spares hashing notices of the wrong length.
    if (notices.size() != manifest.notices_bytes) throw Failure::integrityMismatch;
    Sha256 digest;
    digest.add(notices);
    const QString sha256 = digest.peekHex();
    if (sha256 != manifest.notices_sha256) throw Failure::integrityMismatch;
    const QString text = QString::fromUtf8(notices);
    // fromUtf8 replaces malformed bytes with U+FFFD instead of failing; encoding the text again
    // then gives other bytes, which reveals it.
    if (text.toUtf8() != notices) throw Failure::invalidUTF8;
    return {text, manifest.updated, sha256, qint64(notices.size())};
}

AcknowledgementsDocument::Result AcknowledgementsDocument::load(const std::optional<QString>& noticesPath,
                                                                const std::optional<QString>& manifestPath) {
    if (!noticesPath || !manifestPath) return Failure::unavailableResources;
    // Both files are read before any field is looked at.
    const auto notices = readWhole(noticesPath);
    const auto manifest = notices ? readWhole(manifestPath) : std::nullopt;
    if (!notices || !manifest) return Failure::unavailableResources;
    try {
        return validate(*notices, *manifest);
    } catch (const Failure failure) {
        return failure;
    } catch (...) {
        // Anything else that is thrown also becomes a failure value.
        return Failure::invalidManifest;
    }
}

} // namespace vellora
