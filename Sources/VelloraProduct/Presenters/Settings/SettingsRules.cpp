/*
 * Turns plain values about billing, the session, speech models and waiting recordings into the
 * sentences, labels, button lists and yes-or-no answers of the settings pages. The functions keep
 * no state and leave their arguments unchanged, so they can be called in any order. The account
 * rules take a plan name as text, such as the one plan() returns, and let a billing status
 * override it where there is one. For speech models, a row's description and its buttons switch on
 * the same availability state, while the footer and the banner share one clause that counts the
 * recordings still waiting.
 */
#include "VelloraProduct/Presenters/Settings/SettingsRules.h"

#include "VelloraProduct/Presenters/Library/EditorTextSize.h"
#include "VelloraProduct/Models/Recording/VLBytes.h"
#include "VelloraSupport/Utf8.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace vellora {

namespace ProFeaturesCopy {

QString cloudAccountFooter(bool talk, bool instantTranscription) {
    QString text = QStringLiteral("Vellora Pro adds a cloud library, cloud Record transcribed by Dunmere’s hosted "
                                  "service using subscription credits, instant transcription in the cloud");
    // Each flag adds its own aside before the punctuation that follows, so the four combinations
    // all read as one sentence. With both false, the text has "in the cloud (coming soon), and
    // Talk" and ends its list with "(coming to this app soon)."
    if (!instantTranscription) text += QStringLiteral(" (coming soon)");
    text += QStringLiteral(", and Talk, a conversation with your notes that runs in the cloud");
    if (!talk) text += QStringLiteral(" (coming to this app soon)");
    return text + QStringLiteral(". Your local library stays available.");
}

} // namespace ProFeaturesCopy

namespace SettingsRules {

QString plan(const std::optional<BillingStatus>& billing, const std::optional<AccountSession>& session) {
    // Billing wins even where the two disagree: a session that says "free" beside a billing status
    // that says "pro" gives "pro".
    if (billing) return billing->plan;
    if (session) return session->tenant.plan;
    return QStringLiteral("free");
}

// The match is exact and case-sensitive, so every other name counts as paid, an empty one
// included.
bool isPro(const QString& plan) { return plan != QLatin1String("free"); }

bool upgradeOffered(const std::optional<BillingStatus>& billing, const QString& plan) {
    // With a billing status at hand the plan argument is ignored; the name decides only while
    // billing is unknown.
    if (billing) return billing->offersUpgrade();
    return plan == QLatin1String("free");
}

QString subscriptionText(const QString& status) {
    // Works on a copy, since replace() edits in place. Splitting keeps empty parts, so doubled
    // underscores come back as doubled spaces, and the loop skips those parts. "PAST_DUE" becomes
    // "Past Due" because the tail of each word is lowered too.
    QStringList words = QString(status).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '));
    for (QString& word : words)
        if (!word.isEmpty()) word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

bool deletionAllowed(bool accountBusy, const std::optional<AccountSession>& session, const QString& confirmation) {
    // The session must be tested before its e-mail is read; without one the answer is no, whatever
    // was typed.
    return !accountBusy && session && utf8::canonicallyEqual(confirmation, session->user.email);
}

QStringList textSizeLabels() {
    QStringList labels;
    // Labels follow the order of the choices, which keeps a menu row and the result of
    // textSizeIndex() in step. The cast drops any fraction of a point from the label.
    for (const double size : EditorTextSize::choices) {
        QString label = QString::number(static_cast<int>(size)) + QStringLiteral(" pt");
        if (size == EditorTextSize::standard) label += QStringLiteral(" · Standard");
        labels << label;
    }
    return labels;
}

int textSizeIndex(double size) {
    const auto& choices = EditorTextSize::choices;
    // Compares exactly and does not round to the nearest choice, so a stored size between two
    // choices has no index.
    const auto found = std::find(choices.begin(), choices.end(), size);
    return found == choices.end() ? -1 : static_cast<int>(found - choices.begin());
}

QString exportedSentence(const QString& sentence, const QString& file) {
    const QString name = QFileInfo(file).fileName();
    // Drops one closing full stop so that the file name can follow, and the return puts it back
    // after the quotation mark. A sentence without one is used whole.
    const QString counted = sentence.endsWith(u'.') ? sentence.chopped(1) : sentence;
    return counted + QStringLiteral(" to \u201C") + name + QStringLiteral("\u201D.");
}

QString libraryFooter(bool local) {
    if (local)
        return QStringLiteral("Notes are saved on this computer after every edit. This library is separate from a cloud "
                              "account; signing in never uploads it.");
    return QStringLiteral("Notes are saved to your account. Unsaved drafts stay in this window until they are saved or "
                          "discarded. Exports include metadata and Trash; notes edited during an export may reflect "
                          "different points in time.");
}

QString editorFooter() {
    return QStringLiteral("Changes the note text. Titles, lists and the rest of the window keep their sizes.");
}

QString appearanceDetail(int choice) {
    switch (choice) {
    case 1:
        return QStringLiteral("Vellora stays light, whatever your computer uses.");
    case 2:
        return QStringLiteral("Vellora stays dark, whatever your computer uses.");
    // Covers 0 and any number outside the known choices.
    default:
        return QStringLiteral("System follows your computer.");
    }
}

QString menuBarFooter() {
    return QStringLiteral("Start or stop a recording and see the elapsed time without bringing the window forward.");
}

QString writingAssistantFooter(bool supported) {
    if (supported)
        return QStringLiteral("Open a note and choose Writing Assistant to summarize, proofread or extract action items "
                              "with the on-device model.");
    // The row above already says the assistant is not available here.
    return QStringLiteral("Record and your notes work on this system.");
}

} // namespace SettingsRules

namespace SpeechModelRules {

namespace {
using State = LocalSpeechModelAvailability::State;

// Builds a clause to append straight after a finished sentence, hence the leading space; the
// ending must bring its own leading space as well. A count of 1 gives " One recording is", 3 gives
// " 3 recordings are", and zero or less adds nothing.
QString waitingNote(int count, const QString& ending) {
    if (count < 1) return {};
    const QString subject =
        count == 1 ? QStringLiteral("One recording is") : QString::number(count) + QStringLiteral(" recordings are");
    return QStringLiteral(" ") + subject + ending;
}
} // namespace

QString footer(int pendingTranscriptions, bool helperMissing) {
    return QStringLiteral("Record transcribes with a model that runs on this computer. After the one-time download from "
                          "Hugging Face it works offline, and your audio never leaves this computer.")
           + waitingNote(pendingTranscriptions,
                         helperMissing ? QStringLiteral(" waiting for the transcription helper and will be transcribed once "
                                                        "it is in place.")
                                       : QStringLiteral(" waiting for the model and will be transcribed once it is ready."));
}

QString rowTitle(const LocalSpeechModel& model) { return model.name + QStringLiteral(" · ") + VLBytes::size(model.bytes); }

QString detail(const LocalSpeechModel& model, const LocalSpeechModelAvailability& availability) {
    // There is no default case, so a compiler that checks switches can point out a newly added
    // state. The empty return below serves only values outside the listed ones.
    switch (availability.state) {
    case State::partial:
        return QStringLiteral("Download stopped at ") + VLBytes::size(availability.partialBytes) + QStringLiteral(" of ")
               + VLBytes::size(model.bytes) + QStringLiteral(". It resumes where it stopped.");
    case State::invalid:
        return QStringLiteral("Incomplete or damaged. Repair downloads a verified copy; your recordings are kept.");
    case State::notInstalled:
    case State::ready:
        return model.detail + QStringLiteral(" Multilingual.");
    }
    return {};
}

std::vector<Control> controls(const LocalSpeechModel& model, const RowInputs& in) {
    // Removing a model or switching to it waits for both downloads and recording. Download, Resume
    // and Repair check isDownloading alone, so they stay enabled during a recording.
    const bool busy = in.isDownloading || in.isRecordingBusy;
    const QString size = VLBytes::size(model.bytes);
    // Comes before the state, because a row being fetched may still read as partial and would
    // otherwise offer Resume and Remove for the running download.
    if (in.beingDownloaded)
        return {{QStringLiteral("indicator"), QString(), true,
                 QStringLiteral("Downloading the ") + model.name + QStringLiteral(" model")}};
    switch (in.availability.state) {
    case State::partial:
        return {{QStringLiteral("resume"), QStringLiteral("Resume"), !in.isDownloading,
                 QStringLiteral("Resume the ") + model.name + QStringLiteral(" model download")},
                {QStringLiteral("remove"), QStringLiteral("Remove"), !busy,
                 QStringLiteral("Remove the partial ") + model.name + QStringLiteral(" download")}};
    case State::invalid:
        return {{QStringLiteral("repair"), QStringLiteral("Repair"), !in.isDownloading,
                 QStringLiteral("Download and repair the ") + model.name + QStringLiteral(" model, ") + size},
                {QStringLiteral("remove"), QStringLiteral("Remove"), !busy, QString()}};
    case State::ready: {
        const Control remove{QStringLiteral("remove"), QStringLiteral("Remove"), !busy,
                             QStringLiteral("Remove the ") + model.name + QStringLiteral(" model")};
        // Only the model in use reports the missing helper; other installed models still offer
        // Use. This test has to precede the plain inUse one, which would show "Selected" instead.
        if (in.inUse && in.helperMissing)
            return {{QStringLiteral("helperMissing"), QStringLiteral("Helper missing"), true,
                     QStringLiteral("Selected, but the transcription helper is missing")},
                    remove};
        if (in.inUse) return {{QStringLiteral("selected"), QStringLiteral("Selected"), true, QString()}, remove};
        return {{QStringLiteral("use"), QStringLiteral("Use"), !busy, QString()}, remove};
    }
    case State::notInstalled:
        // A model already in use needs only its files, so the title leaves out "and Use"; the key
        // is the same for both titles.
        return {{QStringLiteral("download"), in.inUse ? QStringLiteral("Download") : QStringLiteral("Download and Use"),
                 !in.isDownloading, QStringLiteral("Download the ") + model.name + QStringLiteral(" model, ") + size}};
    }
    return {};
}

double clamped(double fraction) {
    // Written as a negation so that NaN, which fails every comparison, gives 0; testing fraction
    // <= 0 would let it through to std::min. Infinity and 1.7 both give 1.
    if (!(fraction > 0)) return 0;
    return std::min(fraction, 1.0);
}

QString progressText(const LocalSpeechModel& model, double fraction, qint64 bytes) {
    // Converting NaN or infinity to an integer is undefined, so those show 0. Truncation keeps
    // 0.999 at 99% rather than rounding it up to 100%.
    const long long percent = std::isfinite(fraction) ? static_cast<long long>(std::trunc(fraction * 100.0)) : 0;
    return VLBytes::size(bytes) + QStringLiteral(" of ") + VLBytes::size(model.bytes) + QStringLiteral(" · ")
           + QString::number(percent) + QStringLiteral("%");
}

Banner banner(const BannerInputs& in) {
    Banner result;
    // Both optionals are read below, so all three conditions are needed. A running download is
    // tested first and shows even when a model is already in place.
    if (in.isDownloading && in.downloadingModel && in.modelProgress) {
        result.state = Banner::State::downloading;
        result.title = QStringLiteral("Downloading the ") + in.downloadingModel->name + QStringLiteral(" model");
        result.message = VLBytes::size(in.downloadedBytes) + QStringLiteral(" of ") + VLBytes::size(in.downloadingModel->bytes)
                         + QStringLiteral(". You can record meanwhile; the note appears once the model is ready.");
        result.progress = clamped(*in.modelProgress);
        return result;
    }
    // Returns the default, hidden banner. While the check runs, this also holds back the set-up
    // offers below.
    if (in.modelReady || in.checkingModel) return result;
    // Tested before the model's state so that no download is offered; the button stays empty.
    if (in.helperMissing) {
        result.state = Banner::State::helperMissing;
        result.title = QStringLiteral("Transcribe on this computer");
        result.message = in.modelStatus + waitingNote(in.pendingTranscriptions, QStringLiteral(" saved and waiting for it."));
        return result;
    }
    // An absent state counts as neither damaged nor partial, so the banner falls through to
    // notInstalled.
    const bool damaged = in.speechModelState && in.speechModelState->state == State::invalid;
    const bool partial = in.speechModelState && in.speechModelState->state == State::partial;
    result.state = damaged ? Banner::State::damaged : partial ? Banner::State::partial : Banner::State::notInstalled;
    result.title = damaged ? QStringLiteral("Repair the speech model") : QStringLiteral("Transcribe on this computer");
    // A damaged or partial model is explained by its status text, and one not installed by the
    // offer. With one recording pending, " One recording is saved and waiting for it." follows.
    result.message = (damaged || partial ? in.modelStatus : in.downloadOffer)
                     + waitingNote(in.pendingTranscriptions, QStringLiteral(" saved and waiting for it."));
    result.button = damaged ? QStringLiteral("Repair") : partial ? QStringLiteral("Resume") : QStringLiteral("Download");
    result.accessibleName = QStringLiteral("Download the ") + in.speechModel.name + QStringLiteral(" speech model, ")
                            + VLBytes::size(in.speechModel.bytes);
    return result;
}

} // namespace SpeechModelRules
} // namespace vellora
