#pragma once

#include "VelloraProduct/Presenters/Capture/CaptureFaces.h"
#include "VelloraProduct/Presenters/Capture/CloudRecordPresenter.h"
#include "VelloraProduct/Presenters/Window/NotesWindowFixture.h"

#include <QList>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// The cloud record panel's values and actions, with its step indicator and
// the change history of the saved note: the introduction while signed out,
// else the stage of the recording the model holds (or the window
// fixture's). Main thread only; every value is derived on each read.
class CloudRecordPanelView : public CloudRecordPresenter {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(vellora::CloudRecordPanelFace panel READ panel NOTIFY changed)
    Q_PROPERTY(QList<vellora::CloudRecordChangeRow> changes READ changes NOTIFY changed)
    Q_PROPERTY(bool undoEnabled READ undoEnabled NOTIFY changed)
    Q_PROPERTY(bool hasMoreHistory READ hasMoreHistory NOTIFY changed)
    Q_PROPERTY(bool microphoneCapturing READ microphoneCapturing NOTIFY changed)
    Q_PROPERTY(QString microphoneFixture READ microphoneFixture NOTIFY changed)
    Q_PROPERTY(bool bannersShown READ bannersShown NOTIFY changed)

public:
    explicit CloudRecordPanelView(QObject* parent = nullptr);

    // The readings with the window fixture's stage in place of the model's.
    CloudRecordReadings shownReadings() const;
    // The stage the window pins, if any: the panel then starts nothing.
    const CloudRecordStage* pinnedStage() const;
    bool fromFixture() const;
    CloudRecordPanelFace panel() const;
    QList<CloudRecordChangeRow> changes() const;
    bool undoEnabled() const;
    bool hasMoreHistory() const { return readings().hasMoreHistory; }
    bool microphoneCapturing() const { return readings().isBusy; }
    QString microphoneFixture() const;
    bool bannersShown() const { return !fromFixture(); }

    // Each time the stage comes on screen: the options and the history.
    Q_INVOKABLE void stageShown();
    // A button of the actions ("stop", "close", "openNote", "retrySave").
    Q_INVOKABLE void press(const QString& key);
    // A banner's button ("fallback", "credits").
    Q_INVOKABLE void bannerAction(const QString& key);
    // An item of More Actions.
    Q_INVOKABLE void menuAction(const QString& key);
    Q_INVOKABLE void undo(const QString& batchID);
    Q_INVOKABLE void loadEarlierChanges();
    // The introduction's buttons.
    Q_INVOKABLE void recordOnThisComputer();
    Q_INVOKABLE void signIn();
};

} // namespace vellora
