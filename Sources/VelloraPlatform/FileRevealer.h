#pragma once

#include <QString>

namespace vellora {

// Shows a file in the user's file manager, selected. Main thread only;
// never blocks: the desktop is asked and the call returns.
class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    virtual void reveal(const QString& filePath) = 0;
};

// org.freedesktop.FileManager1.ShowItems on the session bus; when no file
// manager answers it (no bus, no service, an error reply), the folder that
// holds the file is opened instead.
class DesktopFileRevealer final : public FileRevealer {
public:
    void reveal(const QString& filePath) override;
    // Opens the folder of `filePath` with the desktop's handler.
    static void openContainingFolder(const QString& filePath);
};

} // namespace vellora
