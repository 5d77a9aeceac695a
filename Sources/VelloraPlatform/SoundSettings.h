#pragma once

#include <QStringList>

namespace vellora {

// The desktop's sound settings, where the desktop has a program for them.
// An interface so that views can be tested without starting one.
class SoundSettings {
public:
    virtual ~SoundSettings() = default;
    // False when no settings program is installed: the control is hidden.
    virtual bool available() const = 0;
    // Starts the program and returns at once; false when it could not start.
    virtual bool open() = 0;
};

// GNOME's settings on their Sound page, else the PulseAudio volume control,
// each started with fixed arguments, never through a shell. Looked up in
// `searchPaths`, or in PATH when they are empty.
class DesktopSoundSettings final : public SoundSettings {
public:
    explicit DesktopSoundSettings(QStringList searchPaths = {});
    bool available() const override;
    bool open() override;

private:
    struct Program {
        QString path;
        QStringList arguments;
    };
    Program find() const;

    QStringList m_searchPaths;
};

} // namespace vellora
