/*
 * Builds the speech-model pane from the recording model: a row with controls per catalog model,
 * the download's progress block, the footer and two notices. Rows and progress are computed on
 * each read, with SpeechModelRules choosing the wording and the controls. A pressed control comes
 * back through `act` as a model id and a key, which is turned into a call on the recording model.
 * That model's `changed` is relayed, so the effect of a call shows when the properties are read
 * again.
 */
#include "VelloraProduct/Presenters/Settings/SpeechModelPaneView.h"

#include "VelloraPlatform/UrlOpener.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Presenters/Settings/SettingsRules.h"
#include "VelloraSpeechIntegration/LocalSpeechModelCatalog.h"

#include <QTimer>
#include <QUrl>

namespace vellora {

// The default opener hands links to the desktop; `setLinkOpener` replaces it, and both link
// methods go through it.
SpeechModelPaneView::SpeechModelPaneView(QObject* parent)
    : NotesView(parent), m_openLink([](const QUrl& url) { DesktopUrlOpener().open(url); }) {}

void SpeechModelPaneView::attach() {
    if (voice()) {
        follow(voice(), &VoiceCaptureModel::changed, &SpeechModelPaneView::changed);
        // Once the pane is on screen: the check publishes as it starts.
        QTimer::singleShot(0, this, [this] {
            // Asked again, because the notes model may have gone between the scheduling and this
            // pass of the event loop. With `this` as the timer's context, the call is dropped if
            // the view is destroyed first.
            if (voice()) (void)voice()->checkModel();
        });
    }
    Q_EMIT changed();
}

VoiceCaptureModel* SpeechModelPaneView::voice() const { return m_notes ? &m_notes->voice() : nullptr; }

QList<SpeechModelRow> SpeechModelPaneView::rows() const {
    QList<SpeechModelRow> rows;
    if (!voice()) return rows;
    const VoiceCaptureModel& model = *voice();
    for (const LocalSpeechModel& entry : model.speechModelCatalog()) {
        SpeechModelRules::RowInputs inputs;
        // `value` gives a default availability for a model without a recorded state, so each
        // catalog entry still gets a row.
        inputs.availability = model.speechModelStates().value(entry.id);
        inputs.inUse = model.speechModel() == entry;
        inputs.beingDownloaded = model.downloadingModel() == entry;
        inputs.isDownloading = model.isDownloading();
        inputs.isRecordingBusy = model.isRecordingBusy();
        inputs.helperMissing = model.helperMissing();
        QList<SpeechModelControlRow> controls;
        for (const auto& control : SpeechModelRules::controls(entry, inputs))
            controls << SpeechModelControlRow{control.key, control.title, control.enabled, control.accessibleName};
        // The model in use but no helper to run it: the row says what is missing, as the capture page does.
        const bool helperShort = inputs.inUse && inputs.helperMissing;
        // Only the row in use swaps its detail: with the helper missing and two models listed, the
        // one in use shows the helper sentence and the other keeps its usual detail.
        rows << SpeechModelRow{entry.id, SpeechModelRules::rowTitle(entry),
                               helperShort ? model.helperMissingSentence() : SpeechModelRules::detail(entry, inputs.availability),
                               controls};
    }
    return rows;
}

QString SpeechModelPaneView::footer() const {
    return voice() ? SpeechModelRules::footer(voice()->pendingTranscriptions(), voice()->helperMissing())
                   : SpeechModelRules::footer(0);
}

SpeechModelProgressFace SpeechModelPaneView::progress() const {
    // Both optionals are dereferenced below, so a download whose progress is not known yet yields
    // the default face, with `shown` false.
    if (!voice() || !voice()->downloadingModel() || !voice()->modelProgress()) return {};
    const LocalSpeechModel& model = *voice()->downloadingModel();
    const double fraction = *voice()->modelProgress();
    // The bar gets the clamped fraction, while the text is made from the raw one and the byte
    // count.
    return {true, SpeechModelRules::clamped(fraction),
            SpeechModelRules::progressText(model, fraction, voice()->downloadedBytes()),
            QString(model.name + QStringLiteral(" model download progress"))};
}

QString SpeechModelPaneView::legacyRemoval() const {
    return voice() ? voice()->legacyModelRemoval().value_or(QString()) : QString();
}

QString SpeechModelPaneView::downloadFailure() const {
    return voice() ? voice()->downloadFailure().value_or(QString()) : QString();
}

// Ignores an id that is not in the catalog and a key without an action, such as "indicator" or
// "selected". "download", "resume" and "repair" all lead to the same call.
void SpeechModelPaneView::act(const QString& modelID, const QString& key) {
    if (!voice()) return;
    VoiceCaptureModel& model = *voice();
    const auto& catalog = model.speechModelCatalog();
    const auto found = std::find_if(catalog.begin(), catalog.end(), [&](const auto& m) { return m.id == modelID; });
    if (found == catalog.end()) return;
    // A copy, so that the calls below do not depend on the catalog's element staying in place
    // while the model changes.
    const LocalSpeechModel entry = *found;
    if (key == QLatin1String("download") || key == QLatin1String("resume") || key == QLatin1String("repair"))
        model.downloadModel(entry);
    else if (key == QLatin1String("use"))
        (void)model.selectSpeechModel(entry);
    else if (key == QLatin1String("remove"))
        (void)model.removeSpeechModel(entry);
}

void SpeechModelPaneView::cancelDownload() {
    if (voice()) voice()->cancelDownload();
}

void SpeechModelPaneView::openSource() { m_openLink(LocalSpeechModelCatalog::sourceURL()); }

void SpeechModelPaneView::openLicense() { m_openLink(LocalSpeechModelCatalog::licenseURL()); }

} // namespace vellora
