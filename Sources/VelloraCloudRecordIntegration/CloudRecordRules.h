#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <vector>

// The text rules that the journal's manifest, creation and requests share.
namespace vellora::cloudrecord {

// "auto", "en" or "ro".
bool isLanguage(const QString& language);
// At most 16,384 bytes of UTF-8 and no NUL character.
bool isInstructions(const QString& instructions);
// 1 to 128 characters of A–Z, a–z, 0–9, "_" and "-".
bool isBatchID(const QString& batchID);
// One of the seven states of a record-mode session.
bool isSessionState(const QString& state);

// One listing entry per name, with the manifest `read(name)` gives or, when
// it throws, the storage-recovery sentence; newest createdAt first, equal
// ones (and every unreadable one, last) in the given order.
template <typename Listing, typename Read>
std::vector<Listing> readListings(const QStringList& names, Read read) {
    std::vector<Listing> listings;
    listings.reserve(static_cast<std::size_t>(names.size()));
    for (const QString& name : names) {
        try {
            listings.push_back({name, read(name), std::nullopt});
        } catch (const std::exception&) {
            listings.push_back(
                {name, std::nullopt,
                 QStringLiteral("This recording needs storage recovery. Its original files were kept on this computer.")});
        }
    }
    std::stable_sort(listings.begin(), listings.end(), [](const Listing& a, const Listing& b) {
        return (a.manifest ? a.manifest->createdAt : QString()) > (b.manifest ? b.manifest->createdAt : QString());
    });
    return listings;
}

} // namespace vellora::cloudrecord
