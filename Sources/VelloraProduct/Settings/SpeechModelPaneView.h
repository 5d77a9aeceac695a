#pragma once

#include "VelloraProduct/Window/NotesView.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace vellora {

class NotesModel;
class VoiceCaptureModel;

// The speech-model pane over the recording model: one row per catalog
// model with the controls its file allows, the running download's block,
// the footer and the retired model's notice. It keeps no state of its own;
// setting `notes` runs the model check. Main thread only.
class SpeechModelPaneView : public NotesView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString footer READ footer NOTIFY changed)
    // shown, fraction, text, label (the bar's accessible name); empty when none runs.
    Q_PROPERTY(QVariantMap progress READ progress NOTIFY changed)
    Q_PROPERTY(QString legacyRemoval READ legacyRemoval NOTIFY changed)
    // The sentence of the download that failed; empty when none did.
    Q_PROPERTY(QString downloadFailure READ downloadFailure NOTIFY changed)

public:
    explicit SpeechModelPaneView(QObject* parent = nullptr);

    QVariantList rows() const;
    QString footer() const;
    QVariantMap progress() const;
    QString legacyRemoval() const;
    QString downloadFailure() const;

    // Opens the models' source and licence pages; the browser by default.
    void setLinkOpener(std::function<void(const QUrl&)> open) { m_openLink = std::move(open); }

    // A row's control by the model's id and the control's key.
    Q_INVOKABLE void act(const QString& modelID, const QString& key);
    Q_INVOKABLE void cancelDownload();
    Q_INVOKABLE void openSource();
    Q_INVOKABLE void openLicense();

Q_SIGNALS:
    void changed();

private:
    void attach() override;
    VoiceCaptureModel* voice() const;

    std::function<void(const QUrl&)> m_openLink;
};

} // namespace vellora
