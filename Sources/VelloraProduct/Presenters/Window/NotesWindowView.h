#pragma once

#include "VelloraProduct/Models/Recording/SavedRecording.h"
#include "VelloraProduct/Presenters/Window/ChipPresenter.h"
#include "VelloraProduct/Presenters/Window/LabelSheetsPresenter.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"
#include "VelloraProduct/Presenters/Window/NotesWindowFixture.h"
#include "VelloraProduct/Presenters/Window/PresenterWindow.h"
#include "VelloraProduct/Presenters/Window/SheetsPresenter.h"
#include "VelloraProduct/Presenters/Window/ShownReadings.h"
#include "VelloraProduct/Presenters/Window/SidebarPresenter.h"
#include "VelloraProduct/Presenters/Window/ToastPresenter.h"
#include "VelloraProduct/Presenters/Window/WindowFaces.h"

#include <QAccessible>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace vellora {

class NotesModel;

// The main window view's state and rules, for its QML: which screen fills
// the window, the sidebar's rows, the sheets and the dialog, the toast and
// the running-session chip, and every action they start. The sidebar,
// sheets, label sheets, toast and chip are presenters of their own; the
// window's QML reads the sidebar and the chip from theirs, and the others
// through this, which joins them (presentsSheet) and places the toast by
// the section. It reads the notes
// model and never keeps a fact of its own beyond view state. Main thread
// only.
class NotesWindowView : public PresenterWindow {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application with its model")

    // "onboarding", "landing" or "workspace".
    Q_PROPERTY(QString screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY compactChanged)
    Q_PROPERTY(QString compactKind READ compactKind NOTIFY compactKindChanged)
    Q_PROPERTY(bool inputBlocked READ inputBlocked NOTIFY inputBlockedChanged)
    Q_PROPERTY(QString section READ section NOTIFY sectionChanged)
    Q_PROPERTY(bool settingsShown READ settingsShown NOTIFY settingsShownChanged)
    Q_PROPERTY(QList<vellora::DestinationRow> destinations READ destinations CONSTANT)
    // The sidebar's rows and selection, and the chip, read from their
    // presenters, which tell of their own changes.
    Q_PROPERTY(vellora::SidebarPresenter* sidebar READ sidebar CONSTANT)
    Q_PROPERTY(bool labelBusy READ labelBusy NOTIFY labelBusyChanged)
    Q_PROPERTY(vellora::AccountFace account READ account NOTIFY accountChanged)
    Q_PROPERTY(bool accountMenuOpen READ accountMenuOpen NOTIFY accountMenuOpenChanged)
    Q_PROPERTY(vellora::ChipPresenter* chip READ chip CONSTANT)
    Q_PROPERTY(vellora::ToastFace toast READ toast NOTIFY toastChanged)
    Q_PROPERTY(vellora::ConflictFace conflict READ conflict NOTIFY conflictChanged)
    Q_PROPERTY(QString editingLabel READ editingLabel NOTIFY editingLabelChanged)
    Q_PROPERTY(QString labelName READ labelName WRITE setLabelName NOTIFY labelNameChanged)
    Q_PROPERTY(bool renameEnabled READ renameEnabled NOTIFY renameEnabledChanged)
    Q_PROPERTY(QString deletingLabel READ deletingLabel NOTIFY deletingLabelChanged)
    Q_PROPERTY(bool showingPlans READ showingPlans WRITE setShowingPlans NOTIFY showingPlansChanged)
    Q_PROPERTY(bool showingSignIn READ showingSignIn WRITE setShowingSignIn NOTIFY showingSignInChanged)
    Q_PROPERTY(bool showingAddCredits READ showingAddCredits WRITE setShowingAddCredits NOTIFY showingAddCreditsChanged)
    Q_PROPERTY(vellora::AssistantRequestFace assistantRequest READ assistantRequest NOTIFY assistantRequestChanged)
    Q_PROPERTY(bool presentsSheet READ presentsSheet NOTIFY presentsSheetChanged)
    Q_PROPERTY(vellora::LandingFace landing READ landing NOTIFY landingChanged)
    Q_PROPERTY(QString detailPage READ detailPage NOTIFY detailPageChanged)
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY pageTitleChanged)
    Q_PROPERTY(double talkPanelWidth READ talkPanelWidth NOTIFY talkPanelWidthChanged)
    Q_PROPERTY(double talkPanelUpperBound READ talkPanelUpperBound NOTIFY talkPanelUpperBoundChanged)
    Q_PROPERTY(bool talkPanelShown READ talkPanelShown NOTIFY talkPanelShownChanged)
    Q_PROPERTY(double detailWidth READ detailWidthValue WRITE setDetailWidth NOTIFY detailWidthChanged)
    Q_PROPERTY(vellora::NotesWindowCommand* commands READ commands CONSTANT)
    Q_PROPERTY(QObject* announcementTarget MEMBER m_announcementTarget)

public:
    using Scheduler = ToastPresenter::Scheduler;

    NotesWindowView(NotesModel& model, NotesWindowFixture fixture = {}, QObject* parent = nullptr);
    ~NotesWindowView() override;

    void setScheduler(Scheduler scheduler) { m_toasts.setScheduler(std::move(scheduler)); }
    // Posts an accessibility event; QAccessible::updateAccessibility, which
    // reaches assistive technology only while a bridge is active.
    void setAnnouncer(std::function<void(QAccessibleEvent&)> announce) { m_announce = std::move(announce); }

    QString screen() const;
    bool compact() const;
    QString compactKind() const;
    bool inputBlocked() const;
    QString section() const;
    bool settingsShown() const;
    static QList<DestinationRow> destinations() { return SidebarPresenter::destinations(); }
    SidebarPresenter* sidebar() { return &m_sidebar; }
    bool labelBusy() const;
    AccountFace account() const;
    bool accountMenuOpen() const noexcept { return m_accountMenuOpen; }
    ChipPresenter* chip() { return &m_chip; }
    ToastFace toast() const;
    ConflictFace conflict() const { return m_sheets.conflict(); }
    QString editingLabel() const { return m_labels.editing().value_or(QString()); }
    QString labelName() const { return m_labels.name(); }
    void setLabelName(const QString& name) { m_labels.setName(name); }
    bool renameEnabled() const { return m_labels.renameEnabled(); }
    QString deletingLabel() const { return m_labels.deleting().value_or(QString()); }
    bool showingPlans() const noexcept { return m_sheets.showingPlans(); }
    void setShowingPlans(bool shown) { m_sheets.setShowingPlans(shown); }
    bool showingSignIn() const noexcept { return m_sheets.showingSignIn(); }
    void setShowingSignIn(bool shown) { m_sheets.setShowingSignIn(shown); }
    bool showingAddCredits() const noexcept { return m_sheets.showingAddCredits(); }
    void setShowingAddCredits(bool shown) { m_sheets.setShowingAddCredits(shown); }
    const AssistantRequestFace& assistantRequest() const noexcept { return m_sheets.assistantRequest(); }
    bool presentsSheet() const;
    LandingFace landing() const;
    // The component table key of the detail column's page.
    QString detailPage() const;
    QString pageTitle() const;
    double talkPanelWidth() const;
    bool talkPanelShown() const;
    double talkPanelUpperBound() const;
    // The divider's writes: the held width as given (it is clamped when
    // read), and the end of a change, which persists it.
    Q_INVOKABLE void setTalkPanelWidth(double width);
    Q_INVOKABLE void commitTalkPanelWidth(double width);
    double detailWidthValue() const { return m_detailWidth.value_or(-1); }
    void setDetailWidth(double width);
    NotesWindowCommand* commands() { return &m_commands; }
    ShownReadings shown() const override;
    bool onboarding() const noexcept { return m_onboarding; }
    NotesModel* notesModel() const noexcept override { return &m_model; }
    void post(const QString& command) override { m_commands.post(command); }
    void showPlans() override { setShowingPlans(true); }

    // The component another part of the application provides for `key`;
    // empty without one.
    Q_INVOKABLE QUrl componentUrl(const QString& key) const;

    // The window is shown for the first time: the library is loaded, or the
    // cloud account confirmed. Later calls do nothing.
    Q_INVOKABLE void appeared();
    // The first-run guide ended: its completion is stored and it hides; a
    // first session opens the capture page unless a cloud library has no
    // account.
    Q_INVOKABLE void finishOnboarding(bool startSession) override;

    // Navigation.
    Q_INVOKABLE void open(const QString& section) { m_sidebar.open(section); }
    Q_INVOKABLE void openRecent(const QString& id) { m_sidebar.openRecent(id); }
    // Arrow keys: 0 up, 1 down, 2 left, 3 right.
    Q_INVOKABLE void arrow(int move) { m_sidebar.arrow(move); }
    Q_INVOKABLE void settingsArrow(int move) { m_sidebar.settingsArrow(move); }
    Q_INVOKABLE void choosePane(const QString& key) { m_sidebar.choosePane(key); }
    Q_INVOKABLE void backToApp() { m_sidebar.backToApp(); }
    Q_INVOKABLE void toggleLabels() { m_sidebar.toggleLabels(); }
    Q_INVOKABLE void goTo(int position) { m_sidebar.goTo(position); }
    // Labels.
    Q_INVOKABLE void beginRename(const QString& name) { m_labels.beginRename(name); }
    Q_INVOKABLE void beginRemove(const QString& name) { m_labels.beginRemove(name); }
    Q_INVOKABLE void renameLabel() { m_labels.rename(); }
    Q_INVOKABLE void cancelRename() { m_labels.cancelRename(); }
    Q_INVOKABLE void removeLabel() { m_labels.remove(); }
    Q_INVOKABLE void cancelRemove() { m_labels.cancelRemove(); }
    // The writing-assistant sheet, for the selected note of the library on
    // this computer outside the Trash.
    Q_INVOKABLE void showAssistant() { m_sheets.showAssistant(); }
    Q_INVOKABLE void dismissAssistant() { m_sheets.dismissAssistant(); }
    // The conflict sheet.
    Q_INVOKABLE void decideLater() { m_sheets.decideLater(); }
    Q_INVOKABLE void resolveConflict(bool keepDraft) { m_sheets.resolveConflict(keepDraft); }
    // Chip, account row, landing.
    Q_INVOKABLE void chipClicked() { m_chip.clicked(); }
    Q_INVOKABLE void accountClicked();
    // The account menu's arrow keys: the entry after `highlighted` ("" for
    // none) moved by `offset`, wrapping.
    Q_INVOKABLE QString accountMove(const QString& highlighted, int offset) const;
    Q_INVOKABLE void closeAccountMenu();
    // Whether the service offered Google when its methods were last read.
    Q_INVOKABLE bool signInGoogleHint() const;
    AccountPresentation accountPresentation() const;
    // The account menu's entries: "usage", "settings", "upgrade",
    // "managePlan", "signOut".
    Q_INVOKABLE void perform(const QString& item);
    Q_INVOKABLE void tryAgain();
    // The toast.
    Q_INVOKABLE void toastPressed();
    Q_INVOKABLE void setToastHovering(bool hovering) { m_toasts.setHovering(hovering); }
    // Raises the saved-recording toast (what NotesModel::recordingSaved delivers).
    void recordingSaved(SavedRecording where);

    std::optional<QString> toastText() const { return m_toasts.text(); }

Q_SIGNALS:
    void screenChanged();
    void compactChanged();
    void compactKindChanged();
    void inputBlockedChanged();
    void sectionChanged();
    void settingsShownChanged();
    void labelBusyChanged();
    void accountChanged();
    void accountMenuOpenChanged();
    void toastChanged();
    void conflictChanged();
    void editingLabelChanged();
    void labelNameChanged();
    void renameEnabledChanged();
    void deletingLabelChanged();
    void showingPlansChanged();
    void showingSignInChanged();
    void showingAddCreditsChanged();
    void assistantRequestChanged();
    void presentsSheetChanged();
    void landingChanged();
    void detailPageChanged();
    void pageTitleChanged();
    void talkPanelWidthChanged();
    void talkPanelUpperBoundChanged();
    void talkPanelShownChanged();
    void detailWidthChanged();

private:
    void sectionMoved();
    void observeParts();
    void observeModel();
    void observeCommands();

    NotesModel& m_model;
    NotesWindowFixture m_fixture;
    NotesWindowCommand m_commands;
    // The parts the window shows, each a presenter of its own; the sidebar
    // first, so that the recent notes follow a new list before any view
    // reads them.
    SidebarPresenter m_sidebar;
    ToastPresenter m_toasts;
    ChipPresenter m_chip;
    LabelSheetsPresenter m_labels;
    SheetsPresenter m_sheets;
    std::function<void(QAccessibleEvent&)> m_announce;
    bool m_accountMenuOpen = false;
    // Why the Sign Out just chosen in the account menu did not go on; shown
    // in the menu until it closes.
    QString m_signOutRefusal;
    bool m_onboarding = false;
    bool m_appeared = false;
    double m_talkWidth = 264;
    std::optional<double> m_detailWidth;
    QPointer<QObject> m_announcementTarget;
};

} // namespace vellora
