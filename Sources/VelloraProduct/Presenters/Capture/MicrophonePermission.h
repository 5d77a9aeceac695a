#pragma once

#include "VelloraCaptureIntegration/MicrophoneSource.h"
#include "VelloraProduct/Presenters/Capture/CaptureRules.h"
#include "VelloraProduct/Presenters/Window/NotesView.h"

#include <QObject>
#include <QPointer>
#include <QList>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace vellora {

class NotesHost;
class SoundSettings;

// The microphone permission view's state and actions: the live permission
// (read again when the application becomes active, when `capturing`
// changes, after a request and when a Record could or could not open the
// device; Check Again opens the device once first), the request flag, and
// what the banner or row shows. A fixture forces the state shown; the live
// permission is still read. Main thread only.
class MicrophonePermission : public NotesView {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString style READ style WRITE setStyle NOTIFY changed)
    Q_PROPERTY(bool capturing READ capturing WRITE setCapturing NOTIFY changed)
    // "", "allowed", "notRequested" or "denied".
    Q_PROPERTY(QString fixture READ fixture WRITE setFixture NOTIFY changed)
    Q_PROPERTY(bool recordingBusy READ recordingBusy NOTIFY changed)
    Q_PROPERTY(bool requesting READ requesting NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    Q_PROPERTY(bool allowedBadge READ allowedBadge NOTIFY changed)
    Q_PROPERTY(QList<vellora::CaptureRules::MicrophoneButton> buttons READ buttons NOTIFY changed)

public:
    explicit MicrophonePermission(QObject* parent = nullptr);
    ~MicrophonePermission() override;

    QString style() const;
    void setStyle(const QString& style);
    bool capturing() const noexcept { return m_capturing; }
    void setCapturing(bool capturing);
    const QString& fixture() const noexcept { return m_fixture; }
    void setFixture(const QString& fixture);
    bool recordingBusy() const;
    bool requesting() const noexcept { return m_requesting; }
    bool shown() const { return view().shown; }
    QString title() const { return view().title; }
    QString detail() const { return view().detail; }
    bool allowedBadge() const { return view().allowedBadge; }
    QList<CaptureRules::MicrophoneButton> buttons() const;

    // The permission's reader and request; the capture service's by default.
    void setMicrophone(std::function<MicrophoneAccess()> read, std::function<QCoro::Task<bool>()> request);
    void setSoundSettings(std::shared_ptr<SoundSettings> settings);
    MicrophoneAccess access() const noexcept { return m_access; }
    CaptureRules::MicrophoneView view() const;

    // One of the buttons by its key: "allow", "openSettings", "checkAgain".
    Q_INVOKABLE void press(const QString& key);
    Q_INVOKABLE void allow();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void checkAgain();

Q_SIGNALS:
    void changed();

private:
    void attach() override;
    MicrophoneAccess effectiveAccess() const;
    void finishRequest();
    // Reads the permission again without touching the device.
    void reread();

    CaptureRules::MicrophoneStyle m_style = CaptureRules::MicrophoneStyle::row;
    bool m_capturing = false;
    QString m_fixture;
    std::function<MicrophoneAccess()> m_read;
    std::function<QCoro::Task<bool>()> m_request;
    std::shared_ptr<SoundSettings> m_soundSettings;
    bool m_settingsAvailable = false;
    MicrophoneAccess m_access = MicrophoneAccess::allowed;
    bool m_requesting = false;
    // Check Again is asking the device.
    bool m_checking = false;
    // The recording model's last open failed, as last read.
    bool m_refused = false;
    // An input device exists, as last read.
    bool m_found = true;
    // A reader given by setMicrophone(): it alone answers.
    bool m_custom = false;
};

} // namespace vellora
