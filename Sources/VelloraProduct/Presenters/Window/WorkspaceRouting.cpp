/*
 * Maps the workspace's state to the page it shows, and component keys to QML URLs. route() picks a
 * WorkspaceRoute from the section and selection, routeKey() turns it into a table key, and url()
 * looks a key up in one constant table. The Talk panel functions hand their arithmetic to
 * TalkPanelWidth, and showsChip() decides on the header chip from its arguments alone. Nothing
 * here keeps state that changes: the same input gives the same answer, and the one side effect is
 * the warning logged for an unknown key.
 */
#include "VelloraProduct/Presenters/Window/WorkspaceRouting.h"

#include "VelloraProduct/Presenters/Window/TalkPanelWidth.h"

#include <QLoggingCategory>
#include <algorithm>
#include <map>

namespace vellora {

namespace WorkspaceRouting {

// The section is tested first and decides settings and capture outright, so a selected note or an
// open session detail does not matter there.
WorkspaceRoute route(const Inputs& in) {
    if (in.section == QLatin1String("settings")) return WorkspaceRoute::settings;
    if (in.section == QLatin1String("capture")) return WorkspaceRoute::capture;
    // The detail page needs both a session detail and isLocal: with isLocal false the list is
    // shown even when a detail is set.
    if (in.section == QLatin1String("sessions"))
        return in.hasSessionDetail && in.isLocal ? WorkspaceRoute::sessionDetail : WorkspaceRoute::sessions;
    // Every other section name, an unknown or empty one too, ends here. A selection alone is not
    // enough: without a draft the library page is shown, so the editor is not routed to with
    // nothing to edit.
    return in.hasSelection && in.hasDraft ? WorkspaceRoute::editor : WorkspaceRoute::library;
}

// Each key returned here needs a row in table() below, or url() warns and gives an empty URL. A
// new route therefore takes a case here and a row there.
QString routeKey(WorkspaceRoute route) {
    switch (route) {
    case WorkspaceRoute::settings:
        return QStringLiteral("page.settings");
    case WorkspaceRoute::capture:
        return QStringLiteral("page.capture");
    case WorkspaceRoute::sessionDetail:
        return QStringLiteral("page.sessionDetail");
    case WorkspaceRoute::sessions:
        return QStringLiteral("page.sessions");
    case WorkspaceRoute::editor:
        return QStringLiteral("page.editor");
    case WorkspaceRoute::library:
        return QStringLiteral("page.library");
    }
    // Reached just for a value outside the enumerators. With no default case, a compiler that
    // checks switches can point out a route that was left out. The empty key makes url() return an
    // empty URL without a warning.
    return {};
}

// The bound moves with the page area: by the rules of TalkPanelWidth 800 points give 360, 500 give
// 264, since 45 % of it (225) is below the standard width, and 1200 give the maximum of 480.
double talkUpperBound(std::optional<double> detailWidth) { return TalkPanelWidth::range(detailWidth).upper; }

// Fits the width for display and stores nothing, so a width of 400 shown as 360 in an 800-point
// area is shown as 400 again once the area is wide enough.
double talkWidthShown(double talkWidth, std::optional<double> detailWidth) {
    return TalkPanelWidth::clamped(talkWidth, TalkPanelWidth::range(detailWidth));
}

bool showsChip(const QString& section, bool hasSelection, bool isLocal, bool fixtureHasTalk) {
    if (section == QLatin1String("capture")) return false;
    // Without a selection the chip shows whatever the other two flags are. With one, it shows when
    // isLocal is true and fixtureHasTalk is false, and either flag the other way hides it.
    return !hasSelection || (isLocal && !fixtureHasTalk);
}

} // namespace WorkspaceRouting

namespace WorkspaceComponents {

// One row per page, screen, sheet, panel or banner the window makes on
// its first need (PartLoader.qml):
// {"page.library", QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Library/LibraryPage.qml"))}.
// Keys: page.settings, page.capture, page.cloudRecordings, page.sessionDetail, page.sessions,
// page.editor, page.library, screen.onboarding, screen.landing, screen.workspace,
// window.compactChrome, card.signIn, sheet.frame (the frame of the sheets below
// whose content another part provides), sheet.signIn, sheet.plans, sheet.credits,
// sheet.assistant, sheet.conflict, sheet.labelRename, dialog.labelRemoval,
// panel.talk, panel.talkDivider, view.compactCapture; inside the capture page
// panel.record, panel.cloudRecord, panel.talkStage, banner.speechModel,
// banner.microphone, sheet.captureOptions, menu.runs, chip.capture and spinner.notice; in the
// workspace chip.running (the header's) and toast.workspace; in the sidebar menu.account,
// menu.label (a label row's menu) and list.settings (the settings panes);
// inside the settings page pane.instructions (the agent instructions pane),
// pane.talk and pane.usage (the cloud library's Talk and Usage panes).
static const std::map<QString, QUrl>& table() {
    // Built on the first call and kept until the program ends, so the reference returned stays
    // valid between calls. Keys are unique in a map: of two rows with the same key just one would
    // be kept. Two keys may share a component, as sheet.signIn and card.signIn do with
    // SignInSheet.qml.
    static const std::map<QString, QUrl> rows{
        {QStringLiteral("menu.account"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Account/AccountMenu.qml"))},
        {QStringLiteral("menu.label"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Window/SidebarLabelMenu.qml"))},
        {QStringLiteral("list.settings"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Window/SidebarSettingsList.qml"))},
        {QStringLiteral("screen.landing"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Window/SignInLanding.qml"))},
        {QStringLiteral("screen.workspace"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Window/Workspace.qml"))},
        {QStringLiteral("window.compactChrome"),
         QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Window/CompactChrome.qml"))},
        {QStringLiteral("sheet.frame"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Window/ComponentSheet.qml"))},
        {QStringLiteral("sheet.conflict"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Window/ConflictSheet.qml"))},
        {QStringLiteral("sheet.labelRename"),
         QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Window/LabelRenameSheet.qml"))},
        {QStringLiteral("dialog.labelRemoval"),
         QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Window/LabelRemovalDialog.qml"))},
        {QStringLiteral("panel.record"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Capture/RecordPanel.qml"))},
        {QStringLiteral("panel.cloudRecord"),
         QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Capture/CloudRecordPanel.qml"))},
        {QStringLiteral("panel.talkStage"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Talk/TalkPanel.qml"))},
        {QStringLiteral("banner.speechModel"),
         QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Settings/SpeechModelSetupBanner.qml"))},
        {QStringLiteral("banner.microphone"),
         QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Capture/MicrophoneBanner.qml"))},
        {QStringLiteral("menu.runs"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Capture/RunsMenu.qml"))},
        {QStringLiteral("spinner.notice"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Capture/NoticeSpinner.qml"))},
        {QStringLiteral("chip.capture"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Capture/CaptureSessionChip.qml"))},
        {QStringLiteral("chip.running"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Window/RunningSessionChip.qml"))},
        {QStringLiteral("toast.workspace"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Window/WorkspaceToast.qml"))},
        {QStringLiteral("sheet.captureOptions"),
         QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Capture/CaptureOptionsSheet.qml"))},
        {QStringLiteral("page.library"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Library/LibraryPage.qml"))},
        {QStringLiteral("page.editor"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Library/EditorPage.qml"))},
        {QStringLiteral("page.sessions"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Library/SessionsPage.qml"))},
        {QStringLiteral("page.sessionDetail"),
         QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Library/SessionDetailPage.qml"))},
        {QStringLiteral("page.capture"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Capture/CapturePage.qml"))},
        {QStringLiteral("page.cloudRecordings"),
         QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Capture/CloudRecordingsPage.qml"))},
        {QStringLiteral("page.settings"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Settings/SettingsPage.qml"))},
        {QStringLiteral("screen.onboarding"),
         QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Onboarding/OnboardingScreen.qml"))},
        {QStringLiteral("sheet.signIn"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Account/SignInSheet.qml"))},
        {QStringLiteral("sheet.plans"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Account/PlanSheet.qml"))},
        {QStringLiteral("sheet.credits"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Account/CreditTopUpSheet.qml"))},
        {QStringLiteral("card.signIn"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Account/SignInSheet.qml"))},
        {QStringLiteral("sheet.assistant"),
         QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Organization/LocalAssistantView.qml"))},
        {QStringLiteral("pane.instructions"),
         QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Organization/VoiceInstructionSettings.qml"))},
        {QStringLiteral("panel.talkDivider"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Talk/TalkDivider.qml"))},
        {QStringLiteral("view.compactCapture"),
         QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Capture/CompactCaptureView.qml"))},
        {QStringLiteral("panel.talk"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Talk/TalkSidePanel.qml"))},
        {QStringLiteral("pane.talk"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Talk/TalkSettingsPane.qml"))},
        {QStringLiteral("pane.usage"), QUrl(QStringLiteral("qrc:/qt/qml/Vellora/Product/qml/Talk/CloudUsageList.qml"))},
    };
    return rows;
}

// Faults of a view that C++ finds: the view tests fail on them.
Q_LOGGING_CATEGORY(viewLog, "vellora.view")

QUrl url(const QString& key) {
    // A binding may ask before its key is set: no key, no component.
    if (key.isEmpty()) return {};
    // The lookup uses find() because operator[] would insert a missing key, which a constant map
    // does not allow.
    const auto found = table().find(key);
    if (found == table().end()) {
        qCWarning(viewLog, "The component table has no row for \"%s\": nothing is shown there", qPrintable(key));
        return {};
    }
    return found->second;
}

} // namespace WorkspaceComponents
} // namespace vellora
