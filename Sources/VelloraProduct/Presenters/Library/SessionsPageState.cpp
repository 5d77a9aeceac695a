/*
 * Decides what the sessions page shows and keeps its day groups current. Signals from the notes,
 * the account, the recorder and the talk coordinator lead to update(), which builds a key from the
 * inputs and refills the list model only if the cache had to build new groups. Changes of clock,
 * zone or locale go through clockChanged(), which reads the zone and sets the midnight timer
 * before updating. refresh() reads history and change counts asynchronously, then updates too.
 */
#include "VelloraProduct/Presenters/Library/SessionsPageState.h"

#include "VelloraProduct/Models/LocalTalk/LocalTalkCoordinator.h"
#include "VelloraProduct/Models/Notes/AccountState.h"
#include "VelloraProduct/Models/Notes/LibraryDrafts.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Store/OwnConnection.h"
#include "VelloraProduct/Presenters/Window/PresenterWindow.h"
#include "VelloraProduct/Presenters/Window/ShownReadings.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace vellora {

SessionsPageState::SessionsPageState(QObject* parent) : WindowView(parent) {
    m_dayTimer.setSingleShot(true);
    // Qt's coarse timers may be off by 5 percent, which over a wait of a full day is 72 minutes.
    m_dayTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_dayTimer, &QTimer::timeout, this, &SessionsPageState::clockChanged);
    // On the application object the filter sees the events of every object in the main thread, so
    // eventFilter has to narrow them down.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // A timer may not have run on time while the computer slept, and the zone may have
            // changed meanwhile, so both are taken anew on activation.
            if (state == Qt::ApplicationActive) clockChanged();
        });
    armDayTimer();
}

SessionsPageState::~SessionsPageState() {
    // Taken off while this object is still whole, not left to the base class destructor.
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void SessionsPageState::attach() {
    if (NotesHost* model = notes()) {
        follow(&model->library(), &LibraryDrafts::notesChanged, &SessionsPageState::update);
        follow(&model->library(), &LibraryDrafts::noteChanged, &SessionsPageState::update);
        follow(&model->account(), &AccountState::isLocalChanged, &SessionsPageState::update);
        follow(&model->voice(), &VoiceCaptureModel::changed, &SessionsPageState::update);
        follow(&model->talk(), &LocalTalkCoordinator::changed, &SessionsPageState::update);
    }
    // Runs without a host as well, so that QML reads "empty" once the notes are gone.
    update();
    // The page is on screen once it has its window; the history is read
    // once the view that set it is complete.
    if (m_window) QTimer::singleShot(0, this, &SessionsPageState::appeared);
}

void SessionsPageState::setClock(Clock clock) {
    m_clock = std::move(clock);
    clockChanged();
}

void SessionsPageState::setZoneReader(ZoneReader reader) {
    m_zoneReader = std::move(reader);
    clockChanged();
}

QString SessionsPageState::shows() const {
    const NotesHost* model = notes();
    if (!model) return QStringLiteral("empty");
    if (!model->isLocal()) return QStringLiteral("cloud");
    // The cast is needed because voice() is not const; nothing is changed through it.
    return const_cast<NotesHost*>(model)->voice().sessions().empty() ? QStringLiteral("empty") : QStringLiteral("list");
}

SessionCalendar SessionsPageState::calendar() const {
    // An identifier that Qt does not know gives an invalid zone, and the system's zone stands in
    // for it.
    QTimeZone zone(m_zoneID);
    return {zone.isValid() ? zone : QTimeZone::systemTimeZone(), QLocale()};
}

QSet<QString> SessionsPageState::running() const {
    // Holds at most two ids, one from the recorder and one from the talk; the same session in both
    // counts once.
    QSet<QString> ids;
    NotesHost* model = notes();
    if (!model) return ids;
    VoiceCaptureModel& voice = model->voice();
    if (voice.isRecordingBusy() && voice.selected()) ids.insert(voice.selected()->id);
    LocalTalkCoordinator& talk = model->talk();
    if (talk.hasActiveWork() && talk.session()) ids.insert(talk.session()->id);
    return ids;
}

void SessionsPageState::update() {
    NotesHost* model = notes();
    if (model && shows() == QLatin1String("list")) {
        VoiceCaptureModel& voice = model->voice();
        const ShownReadings shown = window()->shown();
        const bool modelReady = shown.recording().modelReady();
        // Read once, so that the key and the groups built from it share one instant even across
        // midnight.
        const QDateTime now = m_clock();
        const SessionCalendar shownIn = calendar();
        // With the model ready no recording waits for it, so the key leaves the pending revision
        // out, and the builder below gets an empty set to match.
        SessionRowsCache::Key key(voice.sessions(), model->notes(), m_changed, running(),
                                  modelReady ? std::nullopt : std::optional(voice.pendingRevision()), shown.sessionDates(), now,
                                  shownIn);
        key.helperMissing = !modelReady && voice.helperMissing();
        bool rebuilt = false;
        const auto& groups = m_cache.groups(key, [&] {
            rebuilt = true;
            return SessionsList::localGroups(key.sessions, key.notes, key.changed, key.running,
                                             modelReady ? QSet<QString>() : voice.sessionsAwaitingModel(), key.dates, now,
                                             shownIn, key.helperMissing);
        });
        // The list model is left alone when the memo answered, so a signal that changed no input
        // does not reset the rows.
        if (rebuilt) m_list.setGroups(groups, shownIn);
    }
    // Sent on every pass, since shows() can change without the groups being rebuilt, as when the
    // last session goes.
    Q_EMIT changed();
}

void SessionsPageState::clockChanged() {
    // The zone comes first: both the timer and the groups take their calendar from m_zoneID.
    m_zoneID = m_zoneReader();
    armDayTimer();
    update();
}

void SessionsPageState::armDayTimer() {
    const QTimeZone zone = calendar().zone;
    const QDateTime now = m_clock();
    // startOfDay gives the first valid moment of the day, even where a clock change skips
    // midnight.
    const QDateTime midnight = now.toTimeZone(zone).date().addDays(1).startOfDay(zone);
    // A little past midnight, so that the new day has begun when it fires.
    const qint64 wait = std::max<qint64>(0, now.msecsTo(midnight)) + 20;
    // At 23:59:50 the wait is 10,020 ms. The cap matters on a 25-hour day: the timer fires early,
    // clockChanged() finds the same day and arms it again for the rest.
    m_dayTimer.start(static_cast<int>(std::min<qint64>(wait, 24LL * 3600 * 1000 + 20)));
}

bool SessionsPageState::eventFilter(QObject* watched, QEvent* event) {
    // Windows receive LocaleChange too; the check on the application keeps one switch from
    // updating several times.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::LocaleChange) clockChanged();
    return QObject::eventFilter(watched, event);
}

void SessionsPageState::appeared() {
    NotesHost* model = notes();
    if (model && model->isLocal()) refresh();
}

void SessionsPageState::refresh() {
    NotesHost* model = notes();
    if (!model || !model->isLocal()) return;
    // The pointers are parameters, not captures: a coroutine copies its parameters into its frame,
    // while captures would die with this temporary lambda. After each wait the page or the host
    // may be gone or the account no longer local, hence the repeated check.
    [](QPointer<SessionsPageState> self, QPointer<NotesHost> notes) -> QCoro::Task<> {
        co_await notes->voice().refreshHistory();
        if (!self || !notes || !notes->isLocal()) co_return;
        // The per-session counts of notes changed from conversations.
        std::optional<QMap<QString, qint64>> counts;
        try {
            auto counting = [](LocalNotesStore& library) { return library.organizationChangedNoteCounts(); };
            QCoro::Task<QMap<QString, qint64>> read = onOwnConnection(notes->localStore().directory(), std::move(counting));
            counts = co_await std::move(read);
        } catch (const std::exception&) {
            // The rows then show no counts; the history itself was read.
        }
        if (!self || !notes || !notes->isLocal()) co_return;
        // A failed read keeps the counts of the last successful one; before any success m_changed
        // is empty.
        if (counts) self->m_changed = std::move(*counts);
        self->update();
    }(this, model);
}

void SessionsPageState::open(const QString& sessionID) {
    NotesHost* model = notes();
    if (!model) return;
    // The id is set before the section, so the session to open is already known when the section
    // changes.
    model->navigation().setSessionDetailID(sessionID);
    model->navigation().setSection(QStringLiteral("sessions"));
}

void SessionsPageState::newSession() {
    if (NotesHost* model = notes()) model->navigation().setSection(QStringLiteral("capture"));
}

} // namespace vellora
