/*
 * Moves the main window between its full and compact layouts as sessions run and end. Signals from
 * the models, the navigation and the surface lead to refresh, and direct requests to showLibrary
 * or showCapture. These ask m_machine for an Effect, which apply carries out on the surface and
 * the navigation. A sheet or full screen postpones an automatic move to compact, and sheetEnded or
 * fullScreenLeft takes it up again. The surface counts y downwards and the machine upwards, so
 * frames pass between them through toFrame and fromFrame.
 */
#include "VelloraProduct/Presenters/Window/NotesWindowController.h"

#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/Models/CloudRecording/CloudRecordModel.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkCoordinator.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/Presenters/Window/CompactSession.h"

#include <QPointer>
#include <QTimer>
#include <QVariantMap>

namespace vellora {

NotesWindowController::NotesWindowController(NotesModel& model, QQuickWindow& window, QString autosaveName,
                                             UserDefaults& defaults, QObject* parent)
    : NotesWindowController(model, std::make_unique<QuickWindowSurface>(window), std::move(autosaveName), &defaults, nullptr,
                            NotificationCenter::defaultCenter(), parent) {}

NotesWindowController::NotesWindowController(NotesModel& model, std::unique_ptr<MainWindowSurface> surface,
                                             std::optional<QString> autosaveName, UserDefaults* defaults, SessionReading running,
                                             NotificationCenter& commands, QObject* parent)
    : QObject(parent), m_model(model), m_surface(std::move(surface)), m_autosaveName(std::move(autosaveName)),
      m_autosave(m_autosaveName.value_or(QString())), m_defaults(defaults), m_running(std::move(running)), m_commands(commands) {
    // With no reader passed in, the session is read from the model through CompactSession; the
    // weak pointer makes a destroyed model read as no session.
    if (!m_running) {
        QPointer<NotesModel> weak(&model);
        m_running = [weak]() -> std::optional<RunningSession> {
            if (!weak) return std::nullopt;
            return CompactSession::running(*weak);
        };
    }
    restoreSavedFrame();

    // Announcements come with the change made; the refresh still waits for
    // the next turn, so that a burst of them makes one.
    for (QObject* sender :
         std::initializer_list<QObject*>{&model.voice(), &model.talk(), &model.cloudTalk(), &model.cloudRecord()})
        connect(sender, SIGNAL(changed()), this, SLOT(deferredRefresh()));
    connect(&model.navigation(), &WorkspaceNavigation::talkUsesWorkspaceChanged, this, &NotesWindowController::scheduleRefresh);
    connect(&model, &NotesModel::showMainWindowRequested, this, &NotesWindowController::showLibrary);
    m_commands.observe(NotesWindowCommand::showMainWindow, this, [this] { showLibrary(); });
    m_commands.observe(NotesWindowCommand::showCapture, this, [this] { showCapture(); });
    connect(m_surface.get(), &MainWindowSurface::sheetEnded, this, &NotesWindowController::scheduleRefresh);
    connect(m_surface.get(), &MainWindowSurface::fullScreenLeft, this, [this] {
        // Cleared first, because refresh returns early while it is set.
        m_leavingFullScreen = false;
        if (m_compactAfterFullScreen) {
            m_compactAfterFullScreen = false;
            showCapture();
        } else {
            refresh();
        }
    });
    connect(m_surface.get(), &MainWindowSurface::minimized, this, [this] {
        // Only a capturing session brings a minimized window back. The work waits a turn, and
        // showCapture reads the session afresh, so one that ended meanwhile leaves the window
        // minimized.
        if (!capturing(m_running())) return;
        QTimer::singleShot(0, this, [this] {
            if (m_surface->presentsSheet())
                m_surface->bringFront(false);
            else
                showCapture();
        });
    });
}

NotesWindowController::~NotesWindowController() = default;

void NotesWindowController::deferredRefresh() { scheduleRefresh(); }

void NotesWindowController::scheduleRefresh() {
    if (m_refreshScheduled) return;
    m_refreshScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before refresh runs, so that a change announced during it schedules another.
        m_refreshScheduled = false;
        refresh();
    });
}

// Without a name, a store or a saved value, the window keeps the frame it has. A key missing from
// the map reads as 0, so an incomplete size falls back to the launch size.
void NotesWindowController::restoreSavedFrame() {
    if (!m_autosaveName || !m_defaults) return;
    const QVariantMap saved = m_defaults->value(*m_autosaveName).toMap();
    if (saved.isEmpty()) return;
    const QRect frame(saved.value(QStringLiteral("x")).toInt(), saved.value(QStringLiteral("y")).toInt(),
                      saved.value(QStringLiteral("width")).toInt(), saved.value(QStringLiteral("height")).toInt());
    if (frame.width() >= fullMinimum.width() && frame.height() >= fullMinimum.height()) {
        m_surface->setFrame(frame);
        return;
    }
    // Below the minimum: the launch size, centred.
    const std::optional<ScreenArea> screen = m_surface->currentScreen();
    QRect launch(QPoint(), launchSize);
    launch.moveCenter(screen ? screen->available.center() : m_surface->frame().center());
    m_surface->setFrame(launch);
}

void NotesWindowController::saveFrame() {
    // A compact frame is skipped, since the stored one is what the full window gets at the next
    // launch.
    if (m_machine.layout().isFull()) storeFrame(m_surface->frame());
}

void NotesWindowController::storeFrame(const QRect& frame) {
    if (!m_autosaveName || !m_defaults) return;
    // The keys and the Qt coordinates are those restoreSavedFrame reads; the two must change
    // together.
    m_defaults->setValue(*m_autosaveName, QVariantMap{{QStringLiteral("x"), frame.x()},
                                                      {QStringLiteral("y"), frame.y()},
                                                      {QStringLiteral("width"), frame.width()},
                                                      {QStringLiteral("height"), frame.height()}});
}

// Reads the session afresh on each call and compares it with the machine's layout, so repeated
// calls are fine. The machine hears of the session only after the sheet and full-screen checks
// have passed; a postponed move is therefore not recorded as done.
void NotesWindowController::refresh() {
    const std::optional<RunningSession> session = m_running();
    const bool full = m_machine.layout().isFull();
    // A conversation held in the workspace keeps or regains the full window, and this returns
    // before the compact rules are reached.
    if (session && session->kind == CaptureKind::talk && session->capturing && m_model.navigation().talkUsesWorkspace()) {
        if (!full) apply(m_machine.showFull(), std::nullopt);
        return;
    }
    const bool wouldCompact = capturing(session) && full && !m_machine.stayFull();
    if (wouldCompact && m_surface->presentsSheet()) {
        // The sheet holds the window full, so a hidden or minimized window is brought up as it is,
        // without taking the focus.
        if (!m_surface->isVisible() || m_surface->isMinimized()) m_surface->bringFront(false);
        return;
    }
    if (wouldCompact && m_surface->isFullScreen()) {
        // Leaving full screen is asked for once; refreshes that arrive before fullScreenLeft stop
        // here.
        if (m_leavingFullScreen) return;
        m_leavingFullScreen = true;
        m_surface->leaveFullScreen();
        return;
    }
    // Reached when the session no longer calls for compact but the window is still leaving full
    // screen. The fullScreenLeft handler comes back to this work.
    if (m_leavingFullScreen) return;
    // Read before the machine is told of the session, so that it is the layout from before any
    // change. An outcome is due only when the session is gone and that layout was compact; a
    // recording still transcribing is a session and gives none.
    const WindowLayout before = m_machine.layout();
    const WindowModeMachine::Effect effect = m_machine.running(session, toFrame(m_surface->frame()));
    std::optional<CaptureKind> ended;
    if (!session && before.compact) ended = before.kind;
    apply(effect, ended);
}

void NotesWindowController::showLibrary() {
    // No ended kind is passed, so going back to full on request does not switch the page.
    apply(m_machine.showFull(), std::nullopt);
    show(true);
}

// Does nothing unless a session is capturing, the layout is full and no sheet is up. Unlike
// refresh, it does not ask stayFull, as this is a direct request.
void NotesWindowController::showCapture() {
    const std::optional<RunningSession> session = m_running();
    if (!capturing(session) || !m_machine.layout().isFull()) return;
    if (m_surface->presentsSheet()) return;
    // Left on, it would make the next refresh take a conversation back to the full window.
    m_model.navigation().setTalkUsesWorkspace(false);
    if (m_surface->isFullScreen()) {
        // Only notes the wish; the fullScreenLeft handler calls this method again. If the window
        // is already on its way out of full screen, it is not asked twice.
        m_compactAfterFullScreen = true;
        if (!m_leavingFullScreen) {
            m_leavingFullScreen = true;
            m_surface->leaveFullScreen();
        }
        return;
    }
    m_surface->unminimize();
    // Read again after the calls above, so the machine gets the present kind, or none if the
    // session is over.
    const std::optional<RunningSession> now = m_running();
    apply(m_machine.showCompact(now ? std::optional(now->kind) : std::nullopt, toFrame(m_surface->frame())), std::nullopt);
}

// Each layout change applies the chrome before the frame, because the size bounds of the old
// layout would hold the new frame: a full window's minimum of 800 by 520 is one such bound.
void NotesWindowController::apply(const WindowModeMachine::Effect& effect, std::optional<CaptureKind> ended) {
    using Kind = WindowModeMachine::Effect::Kind;
    switch (effect.type) {
    case Kind::compact: {
        // The full frame is kept before the compact one can replace it.
        storeFrame(fromFrame(effect.from));
        m_surface->unminimize();
        const WindowLayout layout = WindowLayout::compactFor(effect.kind);
        m_model.navigation().setWindowLayout(layout);
        m_surface->applyChrome(WindowChrome::of(layout));
        // Chosen by the full frame, so that the compact window appears on the screen that held
        // most of it.
        const std::optional<ScreenArea> screen = screenFor(fromFrame(effect.from));
        const std::optional<QRectF> visible = screen ? std::optional(toFrame(screen->available)) : std::nullopt;
        m_surface->setFrame(fromFrame(WindowGeometry::compactFrame(effect.kind, effect.from, visible)));
        m_surface->bringFront(false);
        break;
    }
    // Changing from one compact kind to another starts from the present compact frame and stores
    // nothing, so the saved full frame stands.
    case Kind::switchKind: {
        const WindowLayout layout = WindowLayout::compactFor(effect.kind);
        m_model.navigation().setWindowLayout(layout);
        m_surface->applyChrome(WindowChrome::of(layout));
        const std::optional<ScreenArea> screen = m_surface->currentScreen();
        const std::optional<QRectF> visible = screen ? std::optional(toFrame(screen->available)) : std::nullopt;
        m_surface->setFrame(fromFrame(WindowGeometry::compactFrame(effect.kind, toFrame(m_surface->frame()), visible)));
        break;
    }
    case Kind::restore: {
        std::optional<ScreenArea> screen =
            effect.remembered ? screenFor(fromFrame(*effect.remembered)) : m_surface->currentScreen();
        if (!screen) screen = m_surface->currentScreen();
        const std::optional<QRectF> visible = screen ? std::optional(toFrame(screen->available)) : std::nullopt;
        const QRectF frame = WindowGeometry::fullFrame(effect.remembered, toFrame(m_surface->frame()), visible,
                                                       QSizeF(fullMinimum), QSizeF(launchSize));
        m_surface->applyChrome(WindowChrome::of(WindowLayout::full()));
        m_model.navigation().setWindowLayout(WindowLayout::full());
        m_surface->setFrame(fromFrame(frame));
        // Saved after setFrame, since saveFrame reads the frame back from the surface.
        saveFrame();
        if (ended) presentOutcome(*ended);
        break;
    }
    case Kind::none:
        break;
    }
}

void NotesWindowController::presentOutcome(CaptureKind kind) {
    // A recording saved as a note, on this computer or in the cloud, has
    // opened that note: the page stays.
    const CloudRecordModel& cloud = m_model.cloudRecord();
    const bool saved = m_model.voice().phase() == VoiceCaptureModel::Phase::saved
                       || (cloud.phase() == CloudRecordModel::Phase::saved && cloud.notesSaved());
    // A conversation goes on to the capture page even when an earlier recording is still in its
    // saved phase.
    if (saved && kind == CaptureKind::record) return;
    m_model.navigation().show(QStringLiteral("capture"));
    const bool talk = kind == CaptureKind::talk;
    m_model.voice().setMode(talk ? VoiceSessionMode::talk : VoiceSessionMode::record);
    m_model.navigation().setCaptureSurface(talk ? CaptureSurface::talk : CaptureSurface::record);
}

// Picks the screen that shares the largest area with the frame. A 100 by 100 frame with 70 columns
// on one screen and 30 on the next shares 7000 and 3000, so the first wins; a tie keeps the
// earlier screen. A frame that touches no screen gets the window's current one.
std::optional<ScreenArea> NotesWindowController::screenFor(const QRect& frame) const {
    std::optional<ScreenArea> best;
    qint64 bestArea = 0;
    for (const ScreenArea& screen : m_surface->screens()) {
        const QRect overlap = screen.geometry.intersected(frame);
        // Widened before the multiplication, so that a large overlap does not overflow int.
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (!best || area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (best && bestArea > 0) return best;
    return m_surface->currentScreen();
}

void NotesWindowController::show(bool activate) {
    m_surface->unminimize();
    m_surface->bringFront(activate);
}

// While a session is capturing, a close request becomes a move to the compact window. The answer
// is false even when showCapture does nothing, as when the window is already compact.
bool NotesWindowController::shouldClose() {
    if (!capturing(m_running())) return true;
    showCapture();
    return false;
}

bool NotesWindowController::presentsSheet() const { return m_surface->presentsSheet(); }

// Quitting while compact puts the full frame back and stores that one, so the next launch does not
// start from a compact size. A full window is saved only while visible, and sync comes last so
// that it covers the frame just stored.
void NotesWindowController::prepareForTermination() {
    if (m_machine.layout().compact) {
        if (const auto remembered = m_machine.fullFrame()) {
            m_surface->applyChrome(WindowChrome::of(WindowLayout::full()));
            m_surface->setFrame(fromFrame(*remembered));
            storeFrame(fromFrame(*remembered));
        }
    } else if (m_surface->isVisible()) {
        saveFrame();
    }
    if (m_defaults) m_defaults->sync();
}

std::optional<QRect> NotesWindowController::rememberedFullFrame() const {
    if (const auto frame = m_machine.fullFrame()) return fromFrame(*frame);
    return std::nullopt;
}

// The sum that turns y over within the whole desktop, so that its top and bottom edges change
// places. A desktop from 0 to 1080 gives 1080; one from -1080 to 1080 gives -2160 + 2160 = 0.
double NotesWindowController::flipHeight() const {
    QRect desktop;
    for (const ScreenArea& screen : m_surface->screens()) desktop = desktop.united(screen.geometry);
    return double(desktop.y()) * 2 + desktop.height();
}

// The new y is that of the bottom edge, counted upwards. With a flip height of 1080, a window at y
// 100 and 520 high gets 1080 - 100 - 520 = 460.
QRectF NotesWindowController::toFrame(const QRect& rect) const {
    return {double(rect.x()), flipHeight() - rect.y() - rect.height(), double(rect.width()), double(rect.height())};
}

// The same sum undoes toFrame: 1080 - 460 - 520 = 100. Fractions from the geometry are rounded to
// whole pixels at the end.
QRect NotesWindowController::fromFrame(const QRectF& frame) const {
    const QRectF qt(frame.x(), flipHeight() - frame.y() - frame.height(), frame.width(), frame.height());
    return qt.toRect();
}

} // namespace vellora
