/*
 * Puts the cloud talk engine behind the CloudTalkSource interface and gives presenters a slot that
 * holds one such source. ModelCloudTalkSource forwards calls to the engine of the notes model and
 * merges the signals of engine, recording and account into one `changed`. The slot connects that
 * signal to its owner's callback and moves the connection whenever the source is replaced. With
 * the notes model gone, readings fall back to defaults and operations return a task that does
 * nothing.
 */
#include "VelloraProduct/Presenters/TalkViews/CloudTalkSource.h"

#include "VelloraProduct/Models/Notes/AccountState.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"

namespace vellora {

namespace {
// For an operation with nothing to do, or one the engine runs at once.
QCoro::Task<> nothing() { co_return; }
} // namespace

// The busy flag starts from the recording's present state, so the first `changed` of the recording
// is compared with a real value.
ModelCloudTalkSource::ModelCloudTalkSource(NotesHost& notes, QObject* parent)
    : CloudTalkSource(parent), m_notes(&notes), m_recordingBusy(notes.voice().isRecordingBusy()) {
    const auto relay = [this] { Q_EMIT changed(); };
    connect(&notes.cloudTalk(), &CloudTalkModel::changed, this, relay);
    // Of the recording, the readings take only whether it is busy (it blocks
    // the start): not each of its levels.
    connect(&notes.voice(), &VoiceCaptureModel::changed, this, [this] {
        // A missing notes model counts as idle. For busy readings of false, false, true, true,
        // false, `changed` is emitted twice: at the first true and at the last false.
        const bool busy = m_notes && m_notes->voice().isRecordingBusy();
        if (busy == m_recordingBusy) return;
        m_recordingBusy = busy;
        Q_EMIT changed();
    });
    connect(&notes.account(), &AccountState::stateChanged, this, relay);
    connect(&notes.account(), &AccountState::billingChanged, this, relay);
}

CloudTalkModel* ModelCloudTalkSource::engine() const { return m_notes ? &m_notes->cloudTalk() : nullptr; }

CloudTalkReadings ModelCloudTalkSource::readings() const {
    const CloudTalkModel* talk = engine();
    return talk ? talk->readings() : CloudTalkReadings{};
}

// Callers get a task to await in every case: the engine's own where it returns one, otherwise an
// empty one after the call has been made directly.
QCoro::Task<> ModelCloudTalkSource::run(Operation operation) {
    CloudTalkModel* talk = engine();
    if (!talk) return nothing();
    switch (operation) {
    case Operation::start:
        return talk->start();
    case Operation::stop:
        return talk->stop();
    case Operation::newConversation:
        talk->newConversation();
        return nothing();
    case Operation::checkAvailability:
        // True asks for a fresh answer; the false below accepts one already known.
        return talk->refreshAvailability(true);
    case Operation::refreshAvailability:
        return talk->refreshAvailability(false);
    case Operation::refreshReceipt:
        return talk->refreshReceipt();
    case Operation::loadPreferences:
        talk->loadPreferences();
        return nothing();
    case Operation::savePreferences:
        talk->savePreferences();
        return nothing();
    }
    return nothing();
}

QCoro::Task<> ModelCloudTalkSource::setMuted(bool muted) {
    CloudTalkModel* talk = engine();
    return talk ? talk->setMuted(muted) : nothing();
}

QCoro::Task<> ModelCloudTalkSource::undo(QString changeID) {
    CloudTalkModel* talk = engine();
    return talk ? talk->undoChange(std::move(changeID)) : nothing();
}

void ModelCloudTalkSource::setLanguage(const QString& language) {
    if (CloudTalkModel* talk = engine()) talk->setLanguage(language);
}

void ModelCloudTalkSource::setInstructions(const QString& instructions) {
    if (CloudTalkModel* talk = engine()) talk->setInstructions(instructions);
}

void ModelCloudTalkSource::setAutoStopSeconds(qint64 seconds) {
    if (CloudTalkModel* talk = engine()) talk->setAutoStopSeconds(seconds);
}

CloudTalkSourceSlot::CloudTalkSourceSlot(QObject* owner, std::function<void()> changed)
    : m_owner(owner), m_changed(std::move(changed)) {}

// The relay's lambda captures the slot, but its connection is tied to the owner and the source.
// Either may outlive the slot, so the connection has to be cut here.
CloudTalkSourceSlot::~CloudTalkSourceSlot() { QObject::disconnect(m_relay); }

// A given source wins for good: after `give`, even with null, later notes models are ignored.
// Otherwise each call builds a new source, or empties the slot for a null model.
void CloudTalkSourceSlot::follow(NotesHost* notes) {
    if (m_given) return;
    replace(notes ? std::make_shared<ModelCloudTalkSource>(*notes) : nullptr);
}

void CloudTalkSourceSlot::give(std::shared_ptr<CloudTalkSource> source) {
    m_given = true;
    replace(std::move(source));
}

// Cuts the old relay first, because the old source may live on through a `handle` and would still
// reach the callback. The callback is not run for the replacement itself; the owner announces
// that.
void CloudTalkSourceSlot::replace(std::shared_ptr<CloudTalkSource> source) {
    QObject::disconnect(m_relay);
    m_source = std::move(source);
    if (m_source) m_relay = QObject::connect(m_source.get(), &CloudTalkSource::changed, m_owner, [this] { m_changed(); });
}

CloudTalkReadings CloudTalkSourceSlot::readings() const { return m_source ? m_source->readings() : CloudTalkReadings{}; }

} // namespace vellora
