/*
 * Keeps a tray icon and its menu in step with the voice, cloud talk and local talk models. apply()
 * creates or removes the pair according to the setting and the tray's availability. Model signals
 * go through scheduleRefresh() to refresh(), which updates the icon, tooltip and open menu from
 * presentation(). A chosen menu entry reaches perform(), which leads to the models, the
 * navigation, the window callback or the quit signal.
 */
#include "VelloraApp/StatusItemController.h"

#include "VelloraApp/MenuBarGlyph.h"
#include "VelloraPlatform/NotificationCenter.h"
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkCoordinator.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/qml/Design/DesignPalette.h"
#include "VelloraProduct/qml/Design/VLAppearance.h"
#include "VelloraProduct/Models/Notes/MenuBarItemPreference.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QPalette>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

namespace vellora {

namespace {

// The tray menu in the design system's colours of the current appearance,
// as the window's menus are: the widget palette would keep it light in dark
// mode.
QPalette menuPalette() {
    const design::Appearance appearance =
        VLAppearance::instance() ? VLAppearance::instance()->appearance() : design::Appearance::Light;
    auto token = [appearance](const char* name) {
        const std::optional<design::DesignTokenColor> color = design::colorToken(QString::fromLatin1(name));
        return color ? color->resolve(appearance) : QColor();
    };
    // Starting from the application's palette keeps its colours for the roles not set below.
    QPalette palette = QGuiApplication::palette();
    // The groups are filled separately so that disabled entries get the weaker text token while
    // sharing the same background.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, token("surfaceRaised"));
        palette.setColor(group, QPalette::Base, token("surfaceRaised"));
        palette.setColor(group, QPalette::Button, token("surfaceRaised"));
        palette.setColor(group, QPalette::WindowText, token(group == QPalette::Disabled ? "textTertiary" : "text"));
        palette.setColor(group, QPalette::Text, token(group == QPalette::Disabled ? "textTertiary" : "text"));
        palette.setColor(group, QPalette::ButtonText, token(group == QPalette::Disabled ? "textTertiary" : "text"));
        palette.setColor(group, QPalette::Highlight, token("accentFill"));
        palette.setColor(group, QPalette::HighlightedText, token("textOnAccent"));
        palette.setColor(group, QPalette::Mid, token("separator"));
        palette.setColor(group, QPalette::Light, token("separator"));
        palette.setColor(group, QPalette::Dark, token("borderStrong"));
    }
    return palette;
}

} // namespace

StatusItemController::StatusItemController(NotesModel& model, std::function<bool()> presentsSheet,
                                           std::function<void()> showWindow, TrayAvailable trayAvailable, QObject* parent)
    : QObject(parent), m_model(model), m_presentsSheet(std::move(presentsSheet)), m_showWindow(std::move(showWindow)),
      m_trayAvailable(std::move(trayAvailable)) {
    // apply() calls this without testing it, so an empty callback is replaced before anything can
    // reach it.
    if (!m_trayAvailable) m_trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    // The centre sends its notifications through one signal, so the name picks out the setting's
    // change.
    connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this, [this](const QString& name) {
        if (name == MenuBarItemPreference::changed) apply();
    });
    // The sub-models announce a change; the item is drawn on the next turn,
    // when every reading of that change is in place.
    connect(&m_model.voice(), &VoiceCaptureModel::changed, this, &StatusItemController::scheduleRefresh);
    connect(&m_model.talk(), &LocalTalkCoordinator::changed, this, &StatusItemController::scheduleRefresh);
    connect(&m_model.cloudTalk(), &CloudTalkModel::changed, this, &StatusItemController::scheduleRefresh);
    if (VLAppearance* appearance = VLAppearance::instance())
        connect(appearance, &VLAppearance::appearanceChanged, this, [this] {
            // There is no menu while the item is off; apply() gives a new one the current palette.
            if (m_menu) m_menu->setPalette(menuPalette());
        });
    // Comes last because it uses the callbacks and can already put the item in the tray.
    apply();
}

// Defined here, where QMenu and QSystemTrayIcon are complete types, as deleting them through
// unique_ptr requires.
StatusItemController::~StatusItemController() = default;

bool StatusItemController::settingIsOn() const {
    const QString bundleID = m_model.service().configuration().bundleID();
    // The model's own preferences win when it has them; otherwise the setting is read from a
    // temporary UserDefaults for the same bundle ID.
    if (const auto& defaults = m_model.preferences()) return MenuBarItemPreference::isEnabled(bundleID, *defaults);
    return MenuBarItemPreference::isEnabled(bundleID, UserDefaults(bundleID));
}

// Can be called at any time: both branches test m_item, so a call that finds nothing changed does
// nothing. The tray is not queried when the setting is off.
void StatusItemController::apply() {
    const bool on = settingIsOn() && m_trayAvailable();
    if (on && !m_item) {
        m_menu = std::make_unique<QMenu>();
        m_menu->setPalette(menuPalette());
        connect(m_menu.get(), &QMenu::aboutToShow, this, &StatusItemController::menuNeedsUpdate);
        m_item = std::make_unique<QSystemTrayIcon>();
        m_item->setContextMenu(m_menu.get());
        // Forgets the glyph drawn on an earlier item. Otherwise refresh() could find the same
        // state as before and leave the new item without an icon.
        m_drawnActive.reset();
        refresh();
        // refresh() rebuilds only a visible menu, so the new one is filled here.
        menuNeedsUpdate();
        m_item->show();
    } else if (!on && m_item) {
        m_item->hide();
        // The tray icon does not own its context menu, so the icon goes before the menu it points
        // to.
        m_item.reset();
        m_menu.reset();
    }
}

// Several changes in one turn of the event loop lead to a single refresh. The flag is cleared
// before refresh() runs, so a change announced during it queues another.
void StatusItemController::scheduleRefresh() {
    if (m_refreshQueued) return;
    m_refreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshQueued = false;
        refresh();
    });
}

// The recording tint comes from the design token for the current appearance, the idle one from the
// application's palette.
QIcon StatusItemController::icon(bool recording) {
    const QColor tint =
        recording ? design::colorToken(QStringLiteral("recording"))
                        ->resolve(VLAppearance::instance() ? VLAppearance::instance()->appearance() : design::Appearance::Light)
                  : QGuiApplication::palette().color(QPalette::WindowText);
    QIcon icon;
    // Drawn separately at each size, so a tray asking for one of them gets a sharp image and not a
    // scaled one.
    for (int size : {16, 18, 22, 24, 32, 36, 48}) icon.addPixmap(QPixmap::fromImage(MenuBarGlyph::image(recording, tint, size)));
    return icon;
}

void StatusItemController::refresh() {
    // The models keep signalling while the item is off.
    if (!m_item) return;
    const StatusItemPresentation shown = presentation();
    // An empty m_drawnActive differs from both true and false, so a new item gets its icon. After
    // that a timer tick during a recording changes the tooltip without rendering the seven sizes
    // again.
    if (m_drawnActive != shown.recordingGlyph) {
        m_item->setIcon(icon(shown.recordingGlyph));
        m_drawnActive = shown.recordingGlyph;
    }
    // A tray has no room for text beside its icon: the timer is in the
    // tooltip (and in the menu).
    m_item->setToolTip(shown.tooltip);
    // A closed menu can wait, as aboutToShow rebuilds it before it opens.
    if (m_menu && m_menu->isVisible()) menuNeedsUpdate();
}

StatusItemState StatusItemController::state() const {
    StatusItemState state;
    VoiceCaptureModel& voice = m_model.voice();
    CloudTalkModel& cloudTalk = m_model.cloudTalk();
    LocalTalkCoordinator& talk = m_model.talk();
    // The first busy model in this order wins: a voice recording hides a cloud conversation, and
    // that hides a local one. With none busy the state keeps its defaults.
    if (voice.isRecordingBusy()) {
        state.running = StatusItemState::Running::recording;
        state.timerText = voice.timerText();
        // A recording can be busy in other phases too; it is then shown as running but not as
        // stoppable.
        state.recordingStoppable =
            voice.phase() == VoiceCaptureModel::Phase::preparing || voice.phase() == VoiceCaptureModel::Phase::capturing;
    } else if (cloudTalk.isRunning()) {
        state.running = StatusItemState::Running::conversation;
        state.timerText = cloudTalk.timerText();
    } else if (talk.isBusy()) {
        state.running = StatusItemState::Running::conversation;
        state.timerText = talk.timerText();
    }
    return state;
}

void StatusItemController::menuNeedsUpdate() {
    if (!m_menu) return;
    // Deletes the actions the menu owns, and their connections with them, so rebuilding does not
    // pile up handlers.
    m_menu->clear();
    for (const StatusItemPresentation::Entry& entry : presentation().menu) {
        if (entry.isSeparator()) {
            m_menu->addSeparator();
            continue;
        }
        QAction* action = m_menu->addAction(entry.title);
        action->setEnabled(entry.enabled);
        if (!entry.shortcut.isEmpty()) action->setShortcut(QKeySequence(entry.shortcut));
        // An entry without an action is a plain row. The action is captured by value because the
        // entry is gone by the time the user clicks.
        if (entry.action != StatusItemPresentation::Action::none)
            connect(action, &QAction::triggered, this, [this, which = entry.action] { perform(which); });
    }
}

void StatusItemController::perform(StatusItemPresentation::Action action) {
    using Action = StatusItemPresentation::Action;
    // Without a default label, a compiler that checks enum switches can point out an action that
    // is not handled.
    switch (action) {
    case Action::none:
        return;
    case Action::toggleRecording:
        toggleRecording();
        return;
    case Action::openSession:
        openSession();
        return;
    case Action::openWindow:
        openWindow();
        return;
    case Action::openSettings:
        openSettings();
        return;
    case Action::quit:
        quit();
        return;
    }
}

void StatusItemController::toggleRecording() {
    VoiceCaptureModel& voice = m_model.voice();
    if (voice.isRecordingBusy()) {
        // The voice model is passed as a parameter, not captured: parameters are copied into the
        // coroutine's frame, while captures would die with this temporary lambda at the first
        // suspension.
        [](QPointer<VoiceCaptureModel> voice) -> QCoro::Task<> {
            if (voice) co_await voice->stop();
        }(&voice);
        return;
    }
    // No recording is started while a sheet is up; the window is shown instead.
    if (m_presentsSheet()) {
        m_showWindow();
        return;
    }
    // The mode is switched only while the model is idle, so work under way keeps its mode.
    if (voice.mode() != VoiceSessionMode::record && !voice.isBusy()) voice.setMode(VoiceSessionMode::record);
    auto showCapture = [this] {
        m_model.navigation().show(QStringLiteral("capture"), {.sessionDetail = false});
        m_showWindow();
    };
    // A start that is not possible now leads to the capture page without being tried.
    if (!voice.canStart()) {
        showCapture();
        return;
    }
    // Both pointers are checked again after the wait, since either object may be destroyed
    // meanwhile. showCapture holds a plain this, so it may run only once self has proved alive. A
    // start that succeeds leaves the window as it was.
    [](QPointer<StatusItemController> self, QPointer<VoiceCaptureModel> voice, auto showCapture) -> QCoro::Task<> {
        co_await voice->start();
        // A refused or failed start: the capture page shows why.
        if (self && voice
            && (voice->phase() == VoiceCaptureModel::Phase::failed || voice->phase() == VoiceCaptureModel::Phase::ready))
            showCapture();
    }(this, &voice, showCapture);
}

void StatusItemController::openSession() {
    m_model.navigation().show(QStringLiteral("capture"), {.sessionDetail = false});
    m_showWindow();
}

void StatusItemController::openWindow() { m_showWindow(); }

void StatusItemController::openSettings() {
    // In a layout that is not full, the main window is requested before navigating to the settings
    // page.
    if (!m_model.navigation().windowLayout().isFull())
        NotificationCenter::defaultCenter().post(NotesWindowCommand::showMainWindow);
    m_model.navigation().show(QStringLiteral("settings"), {.sessionDetail = false});
    m_showWindow();
}

// Ends nothing itself; whoever is connected to the signal decides how to quit.
void StatusItemController::quit() { Q_EMIT quitRequested(); }

} // namespace vellora
