#pragma once

#include "VelloraProduct/Models/Organization/LocalWritingAssistant.h"
#include "VelloraProduct/Presenters/Settings/SettingsFaces.h"
#include "VelloraProduct/Presenters/Window/NotesView.h"
#include "VelloraProduct/Models/Notes/Notice.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace vellora {

class NotesHost;

// The settings page's state and rules, for its QML: the pane shown, the
// notice banner, the three settings the page edits (written the moment
// they change), its writing assistant, the account pane's readings and the
// deletion form. Created when Settings is entered and kept across pane
// changes; the stored settings are read and the billing status refreshed
// once, when the window is set. Main thread only.
class SettingsPageView : public WindowView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString pane READ pane NOTIFY changed)
    Q_PROPERTY(bool isLocal READ isLocal NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(vellora::SettingsBannerFace banner READ banner NOTIFY changed)
    Q_PROPERTY(bool offersTryAgain READ offersTryAgain NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool accountBusy READ accountBusy NOTIFY changed)
    // General
    Q_PROPERTY(int appearance READ appearance WRITE setAppearance NOTIFY settingsChanged)
    Q_PROPERTY(QString appearanceDetail READ appearanceDetail NOTIFY settingsChanged)
    Q_PROPERTY(bool menuBarItem READ menuBarItem WRITE setMenuBarItem NOTIFY settingsChanged)
    Q_PROPERTY(double editorTextSize READ editorTextSize NOTIFY settingsChanged)
    Q_PROPERTY(int editorTextSizeIndex READ editorTextSizeIndex WRITE chooseTextSize NOTIFY settingsChanged)
    Q_PROPERTY(QStringList textSizeLabels READ textSizeLabels CONSTANT)
    Q_PROPERTY(QString libraryFooter READ libraryFooter NOTIFY changed)
    Q_PROPERTY(QString editorFooter READ editorFooter CONSTANT)
    Q_PROPERTY(QString menuBarFooter READ menuBarFooter CONSTANT)
    // The Audio pane of the recording views; empty while the application has none.
    Q_PROPERTY(QUrl audioSettings READ audioSettings CONSTANT)
    // Models and Account of the local library
    Q_PROPERTY(bool assistantSupported READ assistantSupported CONSTANT)
    Q_PROPERTY(QString assistantFooter READ assistantFooter CONSTANT)
    Q_PROPERTY(QString assistantStatus READ assistantStatus NOTIFY changed)
    Q_PROPERTY(QString cloudAccountFooter READ cloudAccountFooter NOTIFY changed)
    // Account of the cloud library
    Q_PROPERTY(vellora::SettingsAccountFace account READ account NOTIFY changed)
    Q_PROPERTY(bool showAccountDeletion READ showAccountDeletion NOTIFY changed)
    Q_PROPERTY(QString deletionConfirmation READ deletionConfirmation WRITE setDeletionConfirmation NOTIFY changed)
    Q_PROPERTY(bool deletionAllowed READ deletionAllowed NOTIFY changed)

public:
    explicit SettingsPageView(QObject* parent = nullptr);
    ~SettingsPageView() override;

    QString pane() const;
    bool isLocal() const;
    // The notes model's sentence where the banner shows it, else empty.
    QString message() const;
    // The notice this pane shows, if any.
    const Notice* notice() const;
    SettingsBannerFace banner() const;
    bool offersTryAgain() const;
    bool busy() const;
    bool accountBusy() const;

    int appearance() const noexcept { return m_appearance; }
    void setAppearance(int choice);
    QString appearanceDetail() const;
    bool menuBarItem() const noexcept { return m_menuBarItem; }
    void setMenuBarItem(bool shown);
    double editorTextSize() const noexcept { return m_editorTextSize; }
    int editorTextSizeIndex() const;
    void chooseTextSize(int index);
    QStringList textSizeLabels() const;
    QString libraryFooter() const;
    QString editorFooter() const;
    QString menuBarFooter() const;
    QUrl audioSettings() const;

    bool assistantSupported() const;
    QString assistantFooter() const;
    QString assistantStatus() const { return m_assistant.status(); }
    QString cloudAccountFooter() const;

    // email (absent without a session), planPro, billingKnown, balance,
    // monthlyGrant, subscription ("" when none), billingButton ("Upgrade…"
    // or "Manage Billing…").
    SettingsAccountFace account() const;
    QString plan() const;
    bool upgradeOffered() const;
    bool showAccountDeletion() const noexcept { return m_showAccountDeletion; }
    const QString& deletionConfirmation() const noexcept { return m_deletionConfirmation; }
    void setDeletionConfirmation(const QString& text);
    bool deletionAllowed() const;

    // Opens the library folder; the desktop's file manager by default.
    void setFolderOpener(std::function<void(const QString&)> open) { m_openFolder = std::move(open); }

    Q_INVOKABLE void tryAgain();
    Q_INVOKABLE void showLibraryFolder();
    Q_INVOKABLE void exportNotes();
    // The folder of the exported file, in the file manager.
    Q_INVOKABLE void showExportedFile();
    Q_INVOKABLE void openSavedAccount();
    Q_INVOKABLE void signIn();
    Q_INVOKABLE void viewPlans();
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void useLocalLibrary();
    Q_INVOKABLE void refreshBilling();
    Q_INVOKABLE void openBilling();
    Q_INVOKABLE void checkAssistant() { m_assistant.refreshAvailability(); }
    Q_INVOKABLE void openDeletion();
    Q_INVOKABLE void cancelDeletion();
    Q_INVOKABLE void requestDeletion();

Q_SIGNALS:
    void changed();
    void settingsChanged();

private:
    void attach() override;
    QString bundleID() const;
    void load();

    LocalWritingAssistant m_assistant;
    int m_appearance = 0;
    bool m_menuBarItem = true;
    double m_editorTextSize = 15;
    bool m_showAccountDeletion = false;
    QString m_deletionConfirmation;
    std::function<void(const QString&)> m_openFolder;
};

} // namespace vellora
