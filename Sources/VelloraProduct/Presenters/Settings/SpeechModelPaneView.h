#pragma once

#include "VelloraProduct/Presenters/Window/NotesView.h"

#include <QObject>
#include <QPointer>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace vellora {

// A control of a speech model's row; `key` is "indicator", "resume",
// "remove", "repair", "selected", "use" or "download".
struct SpeechModelControlRow {
    Q_GADGET
    QML_VALUE_TYPE(speechModelControlRow)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(bool enabled MEMBER enabled)
    Q_PROPERTY(QString accessibleName MEMBER accessibleName)

public:
    QString key{};
    QString title{};
    bool enabled = false;
    QString accessibleName{};

    bool operator==(const SpeechModelControlRow&) const = default;
};

// A catalog model's row of the speech-model pane.
struct SpeechModelRow {
    Q_GADGET
    QML_VALUE_TYPE(speechModelRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(QList<vellora::SpeechModelControlRow> controls MEMBER controls)

public:
    QString id{};
    QString title{};
    QString detail{};
    QList<SpeechModelControlRow> controls{};

    bool operator==(const SpeechModelRow&) const = default;
};

// The running download's block; `label` is the bar's accessible name.
struct SpeechModelProgressFace {
    Q_GADGET
    QML_VALUE_TYPE(speechModelProgressFace)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(double fraction MEMBER fraction)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString label MEMBER label)

public:
    bool shown = false;
    double fraction = 0;
    QString text{};
    QString label{};

    bool operator==(const SpeechModelProgressFace&) const = default;
};

class NotesHost;
class VoiceCaptureModel;

// The speech-model pane over the recording model: one row per catalog
// model with the controls its file allows, the running download's block,
// the footer and the retired model's notice. It keeps no state of its own;
// setting `notes` runs the model check. Main thread only.
class SpeechModelPaneView : public NotesView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<vellora::SpeechModelRow> rows READ rows NOTIFY changed)
    Q_PROPERTY(QString footer READ footer NOTIFY changed)
    // Not shown while no download runs.
    Q_PROPERTY(vellora::SpeechModelProgressFace progress READ progress NOTIFY changed)
    Q_PROPERTY(QString legacyRemoval READ legacyRemoval NOTIFY changed)
    // The sentence of the download that failed; empty when none did.
    Q_PROPERTY(QString downloadFailure READ downloadFailure NOTIFY changed)

public:
    explicit SpeechModelPaneView(QObject* parent = nullptr);

    QList<SpeechModelRow> rows() const;
    QString footer() const;
    SpeechModelProgressFace progress() const;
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
