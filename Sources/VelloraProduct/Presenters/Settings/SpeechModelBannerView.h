#pragma once

#include "VelloraProduct/Presenters/Window/NotesView.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vellora {

class NotesHost;
class VoiceCaptureModel;

// The speech-model setup banner over the recording model: hidden, the
// running download with its progress, or the offer to download, resume or
// repair the model in use. Main thread only.
class SpeechModelBannerView : public NotesView {
    Q_OBJECT
    QML_ELEMENT
    // "hidden", "downloading", "damaged", "partial", "notInstalled" or
    // "helperMissing".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString button READ button NOTIFY changed)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)

public:
    explicit SpeechModelBannerView(QObject* parent = nullptr);

    QString state() const;
    QString title() const;
    QString message() const;
    QString button() const;
    QString accessibleName() const;
    double progress() const;

    Q_INVOKABLE void download();
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void changed();

private:
    void attach() override;
    VoiceCaptureModel* voice() const;
};

} // namespace vellora
