/*
 * Turns the recording model's speech-model readings into the state, texts and progress of one
 * banner, and passes the banner's two actions back to that model. Every getter collects the
 * readings afresh through `decide` and lets SpeechModelRules choose, so no answer is cached here.
 * The model's `changed` is relayed as the view's own, which makes bound properties read again.
 * Without a recording model the getters answer from a default Banner and the actions do nothing.
 */
#include "VelloraProduct/Presenters/Settings/SpeechModelBannerView.h"

#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Presenters/Settings/SettingsRules.h"

namespace vellora {

namespace {

SpeechModelRules::Banner decide(const VoiceCaptureModel* voice) {
    if (!voice) return {};
    SpeechModelRules::BannerInputs inputs;
    inputs.isDownloading = voice->isDownloading();
    inputs.downloadingModel = voice->downloadingModel();
    inputs.modelProgress = voice->modelProgress();
    inputs.downloadedBytes = voice->downloadedBytes();
    inputs.modelReady = voice->modelReady();
    inputs.checkingModel = voice->checkingModel();
    inputs.speechModel = voice->speechModel();
    // Bound once, so that the iterator found and the end it is compared with belong to the same
    // container. A model in use with no entry leaves `speechModelState` at its default.
    const auto& states = voice->speechModelStates();
    if (const auto found = states.constFind(voice->speechModel().id); found != states.constEnd())
        inputs.speechModelState = *found;
    inputs.modelStatus = voice->modelStatus();
    inputs.downloadOffer = voice->downloadOffer();
    inputs.pendingTranscriptions = voice->pendingTranscriptions();
    inputs.helperMissing = voice->helperMissing();
    return SpeechModelRules::banner(inputs);
}

} // namespace

SpeechModelBannerView::SpeechModelBannerView(QObject* parent) : NotesView(parent) {}

void SpeechModelBannerView::attach() {
    if (voice()) follow(voice(), &VoiceCaptureModel::changed, &SpeechModelBannerView::changed);
    // Emitted without a model too, so that bindings drop what an earlier one gave them.
    Q_EMIT changed();
}

VoiceCaptureModel* SpeechModelBannerView::voice() const { return m_notes ? &m_notes->voice() : nullptr; }

QString SpeechModelBannerView::state() const {
    using S = SpeechModelRules::Banner::State;
    switch (decide(voice()).state) {
    case S::hidden:
        return QStringLiteral("hidden");
    case S::downloading:
        return QStringLiteral("downloading");
    case S::damaged:
        return QStringLiteral("damaged");
    case S::partial:
        return QStringLiteral("partial");
    case S::notInstalled:
        return QStringLiteral("notInstalled");
    case S::helperMissing:
        return QStringLiteral("helperMissing");
    }
    // Reached only by a value outside the cases above; leaving out a default label lets compilers
    // warn when State gains an enumerator.
    return {};
}

QString SpeechModelBannerView::title() const { return decide(voice()).title; }
QString SpeechModelBannerView::message() const { return decide(voice()).message; }
QString SpeechModelBannerView::button() const { return decide(voice()).button; }
QString SpeechModelBannerView::accessibleName() const { return decide(voice()).accessibleName; }
double SpeechModelBannerView::progress() const { return decide(voice()).progress; }

void SpeechModelBannerView::download() {
    if (voice()) voice()->downloadModel();
}

void SpeechModelBannerView::cancel() {
    if (voice()) voice()->cancelDownload();
}

} // namespace vellora
