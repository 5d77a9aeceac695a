#pragma once

#include "VelloraProduct/Presenters/Window/NotesView.h"
#include "VelloraProduct/Presenters/Window/WindowFaces.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

namespace vellora {

class NotesHost;
class SoundSettings;

// The Audio pane of the settings: the spoken language of new local
// recordings (locked while any recording or conversation runs) and the
// desktop's sound settings, offered only where a program for them exists.
// Main thread only.
class AudioSettingsView : public NotesView {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
    Q_PROPERTY(QList<vellora::LanguageRow> languages READ languages CONSTANT)
    Q_PROPERTY(bool languageEnabled READ languageEnabled NOTIFY changed)
    Q_PROPERTY(bool recordingBusy READ recordingBusy NOTIFY changed)
    Q_PROPERTY(bool soundSettingsShown READ soundSettingsShown NOTIFY changed)
    // The name of the system's input when it has only one, else empty.
    Q_PROPERTY(QString inputDevice READ inputDevice NOTIFY changed)

public:
    explicit AudioSettingsView(QObject* parent = nullptr);
    ~AudioSettingsView() override;

    QString language() const;
    void setLanguage(const QString& code);
    QList<LanguageRow> languages() const;
    bool languageEnabled() const;
    bool recordingBusy() const;
    bool soundSettingsShown() const noexcept { return m_soundSettingsShown; }

    void setSoundSettings(std::shared_ptr<SoundSettings> settings);
    QString inputDevice() const { return m_inputDevice; }
    // Where the names of the audio inputs are read; the system's by default.
    void setInputDevices(std::function<QStringList()> devices);

    Q_INVOKABLE void openSoundSettings();

Q_SIGNALS:
    void changed();

private:
    void attach() override;
    void checkSoundSettings();
    void readInputDevices();

    std::shared_ptr<SoundSettings> m_soundSettings;
    bool m_soundSettingsShown = false;
    std::function<QStringList()> m_inputDevices;
    QString m_inputDevice;
};

} // namespace vellora
