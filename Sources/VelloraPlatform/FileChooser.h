#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vellora {

// What a save panel asks for.
struct SavePanelRequest {
    QString title;
    QString message;
    QString proposedName;
    QStringList nameFilters; // empty: any file
    bool canCreateFolders = true;

    bool operator==(const SavePanelRequest&) const = default;
};

// Asks the user where to write a file. `chooseSaveFile` returns only when
// the panel was closed: the chosen path, or none when it was cancelled.
// Main thread only.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual std::optional<QString> chooseSaveFile(const SavePanelRequest& request) = 0;
};

} // namespace vellora
