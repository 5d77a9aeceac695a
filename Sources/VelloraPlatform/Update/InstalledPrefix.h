#pragma once

#include <QString>
#include <QStringList>

namespace vellora::update {

// The record every self-contained installation carries in
// share/vellora/install.json: what it is, and every file it holds (paths
// relative to the prefix, the record itself left out).
struct InstallMarker {
    QString bundleID;
    QString version;
    qint64 build = 0;
    QString architecture;
    QStringList files;

    static inline const QString relativePath = QStringLiteral("share/vellora/install.json");
    static inline const QString program = QStringLiteral("bin/vellora");

    // Throws UpdaterError (`failure`) when missing or malformed.
    static InstallMarker read(const QString& prefix, int failure);
};

// The installed prefix the updater replaces. Only a self-contained one
// qualifies: its marker lists exactly the files it holds; every entry is this
// user's, not writable by group or others, and no symbolic link; and its
// parent folder is writable (the swap happens there). Throws UpdaterError
// (notSelfContained) otherwise.
void requireSelfContained(const QString& prefix);

// A new private folder beside the prefix for one update's download and tree.
QString makeStagingFolder(const QString& prefix);

// Removes what an interrupted update left beside the prefix.
void clearLeftovers(const QString& prefix);

// Puts the tree at `stagedTree` in place of the prefix in one step (an
// exchange of the two names), makes the exchange durable, then removes the
// old tree without following links. Before the exchange nothing of the
// prefix changes. Throws UpdaterError (installationFailed).
void swapIntoPlace(const QString& prefix, const QString& stagedTree);

} // namespace vellora::update
