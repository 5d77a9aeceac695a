#pragma once

#include "VelloraProduct/Presenters/Capture/CaptureFaces.h"
#include "VelloraProduct/Presenters/Capture/CapturePageTasks.h"
#include "VelloraProduct/Presenters/Capture/CaptureRules.h"
#include "VelloraProduct/Presenters/Capture/CloudRecordSource.h"
#include "VelloraProduct/Presenters/Window/NotesView.h"
#include "VelloraProduct/Presenters/Window/WindowFaces.h"

#include <QObject>
#include <QPointer>
#include <QList>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace vellora {

class NotesHost;
class ShownReadings;

// The capture home page's readings and actions for its QML: stage, notices,
// primary action, record panel, composer and the compact capture window's
// values. Everything is derived afresh from the models on each read; the
// only view state is the composer's draft. Main thread only.
class CapturePageView : public WindowView {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString stage READ stage NOTIFY changed)
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY changed)
    Q_PROPERTY(bool talkGated READ talkGated NOTIFY changed)
    Q_PROPERTY(bool sessionShown READ sessionShown NOTIFY changed)
    Q_PROPERTY(vellora::ChipFace chip READ chip NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    Q_PROPERTY(bool cloudSignedOut READ cloudSignedOut NOTIFY changed)
    Q_PROPERTY(QList<vellora::CaptureNoticeRow> notices READ notices NOTIFY changed)
    Q_PROPERTY(vellora::CaptureMicrophoneFace microphone READ microphone NOTIFY changed)
    Q_PROPERTY(vellora::CaptureSpeechModelFace speechModel READ speechModel NOTIFY changed)
    Q_PROPERTY(vellora::CapturePrimaryFace primary READ primary NOTIFY changed)
    Q_PROPERTY(vellora::CaptureRecordPanelFace panel READ panel NOTIFY changed)
    Q_PROPERTY(vellora::CompactCaptureFace compact READ compact NOTIFY changed)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(bool newNoteEnabled READ newNoteEnabled NOTIFY changed)
    Q_PROPERTY(bool languageShown READ languageShown NOTIFY changed)
    Q_PROPERTY(bool languageEnabled READ languageEnabled NOTIFY changed)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
    Q_PROPERTY(QList<vellora::LanguageRow> languages READ languages CONSTANT)
    Q_PROPERTY(bool runsLocal READ runsLocal NOTIFY changed)
    Q_PROPERTY(bool runsEnabled READ runsEnabled NOTIFY changed)
    Q_PROPERTY(QString optionsEntry READ optionsEntry NOTIFY changed)
    Q_PROPERTY(bool optionsShown READ optionsShown WRITE setOptionsShown NOTIFY changed)
    // Set by the capture page (not the compact window): it runs the page's
    // speech-model check and Talk availability request.
    Q_PROPERTY(bool backgroundTasks READ backgroundTasks WRITE setBackgroundTasks NOTIFY changed)

public:
    explicit CapturePageView(QObject* parent = nullptr);

    // Reads the microphone permission; the live one by default.
    void setMicrophoneReader(std::function<MicrophoneAccess()> read);

    CaptureReadings readings() const;
    QString stage() const;
    QString mode() const;
    void setMode(const QString& mode);
    bool talkGated() const;
    bool sessionShown() const;
    ChipFace chip() const;
    QString emptyMessage() const;
    bool cloudSignedOut() const;
    QList<CaptureNoticeRow> notices() const;
    CaptureMicrophoneFace microphone() const;
    CaptureSpeechModelFace speechModel() const;
    CapturePrimaryFace primary() const;
    CaptureRecordPanelFace panel() const;
    CompactCaptureFace compact() const;
    const QString& draft() const noexcept { return m_draft; }
    void setDraft(const QString& draft);
    QString hint() const { return CaptureRules::composerHint(m_draft); }
    bool newNoteEnabled() const;
    bool languageShown() const;
    bool languageEnabled() const;
    QString language() const;
    void setLanguage(const QString& code);
    QList<LanguageRow> languages() const { return CaptureRules::spokenLanguages(); }
    bool runsLocal() const;
    bool runsEnabled() const;
    QString optionsEntry() const { return CaptureRules::optionsEntry(readings()).value_or(QString()); }
    bool optionsShown() const noexcept { return m_optionsShown; }
    void setOptionsShown(bool shown);
    bool backgroundTasks() const noexcept { return m_backgroundTasks; }
    void setBackgroundTasks(bool run);

    Q_INVOKABLE void pressPrimary();
    Q_INVOKABLE void stopAndSave();
    Q_INVOKABLE void closePanel();
    Q_INVOKABLE void openNote();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void saveDraft();
    Q_INVOKABLE void newNote();
    Q_INVOKABLE void signIn();
    Q_INVOKABLE void recordOnThisComputer();
    // The notice's offer after a refused cloud start: this computer's
    // library, in Record mode.
    Q_INVOKABLE void recordLocallyInstead();
    Q_INVOKABLE void chooseRuns(bool local);
    Q_INVOKABLE void checkMicrophone();
    Q_INVOKABLE void stopCompact();
    Q_INVOKABLE void showLibrary();

Q_SIGNALS:
    void changed();

private:
    void attach() override;
    // What the page shows, through the window; needs the notes model.
    ShownReadings shown() const;
    MicrophoneAccess microphoneAccess() const;
    void post(const QString& command);
    void startTalking(NotesHost& model);
    bool asksTalkAvailability() const;
    void attachTasks();

    // The cloud recording's operations over the window's notes model.
    std::shared_ptr<CloudRecordSource> m_cloud;
    std::function<MicrophoneAccess()> m_readMicrophone;
    MicrophoneAccess m_microphone = MicrophoneAccess::allowed;
    bool m_microphoneRefused = false;
    QString m_draft;
    bool m_optionsShown = false;
    bool m_backgroundTasks = false;
    CapturePageTasks m_tasks;
};

} // namespace vellora
