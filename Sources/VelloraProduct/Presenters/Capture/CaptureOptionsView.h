#pragma once

#include "VelloraProduct/Presenters/Capture/CloudRecordPresenter.h"
#include "VelloraProduct/Presenters/Window/WindowFaces.h"

#include <QList>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// The capture page's options sheet: the language and transcription context
// of new cloud recordings, each change stored at once through the model's
// own rule, and "Manage…", which opens billing once a refresh of it
// succeeded for the same account. Main thread only.
class CaptureOptionsView : public CloudRecordPresenter {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool talk READ talk WRITE setTalk NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
    Q_PROPERTY(QList<vellora::LanguageRow> languages READ languages CONSTANT)
    Q_PROPERTY(QString instructions READ instructions WRITE setInstructions NOTIFY changed)
    Q_PROPERTY(bool editable READ editable NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(bool hintDanger READ hintDanger NOTIFY changed)
    Q_PROPERTY(bool manageEnabled READ manageEnabled NOTIFY changed)

public:
    explicit CaptureOptionsView(QObject* parent = nullptr);

    bool talk() const noexcept { return m_talk; }
    void setTalk(bool talk);
    QString title() const;
    QString language() const { return readings().language; }
    void setLanguage(const QString& language);
    QList<LanguageRow> languages() const;
    QString instructions() const { return readings().instructions; }
    void setInstructions(const QString& instructions);
    bool editable() const { return !readings().isBusy; }
    QString hint() const { return CloudRecordRules::instructionsHint(instructions()).text; }
    bool hintDanger() const { return CloudRecordRules::instructionsHint(instructions()).danger; }
    bool manageEnabled() const;

    Q_INVOKABLE void manage();

private:
    bool m_talk = false;
};

} // namespace vellora
