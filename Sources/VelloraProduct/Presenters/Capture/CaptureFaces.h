#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// The capture page's primary button.
struct CapturePrimaryFace {
    Q_GADGET
    QML_VALUE_TYPE(capturePrimaryFace)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(bool enabled MEMBER enabled)
    Q_PROPERTY(QString help MEMBER help)

public:
    QString label{};
    QString symbol{};
    QString kind{};
    bool enabled = false;
    QString help{};

    bool operator==(const CapturePrimaryFace&) const = default;
};

// A notice below the capture stage; `tryAgain` offers to confirm the
// account again.
struct CaptureNoticeRow {
    Q_GADGET
    QML_VALUE_TYPE(captureNoticeRow)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString tone MEMBER tone)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(bool tryAgain MEMBER tryAgain)
    Q_PROPERTY(bool tryAgainEnabled MEMBER tryAgainEnabled)

public:
    QString key{};
    QString tone{};
    QString symbol{};
    QString title{};
    QString message{};
    bool tryAgain = false;
    bool tryAgainEnabled = false;

    bool operator==(const CaptureNoticeRow&) const = default;
};

// The microphone banner on the page and in the record panel; `fixture` is
// the pinned permission's name ("" when it is read from the system).
struct CaptureMicrophoneFace {
    Q_GADGET
    QML_VALUE_TYPE(captureMicrophoneFace)
    Q_PROPERTY(bool banner MEMBER banner)
    Q_PROPERTY(bool panelBanner MEMBER panelBanner)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(bool actions MEMBER actions)
    Q_PROPERTY(QString fixture MEMBER fixture)

public:
    bool banner = false;
    bool panelBanner = false;
    QString detail{};
    bool actions = false;
    QString fixture{};

    bool operator==(const CaptureMicrophoneFace&) const = default;
};

// The speech-model banner: on the page, or in the record panel.
struct CaptureSpeechModelFace {
    Q_GADGET
    QML_VALUE_TYPE(captureSpeechModelFace)
    Q_PROPERTY(bool visible MEMBER visible)
    Q_PROPERTY(bool inPanel MEMBER inPanel)

public:
    bool visible = false;
    bool inPanel = false;

    bool operator==(const CaptureSpeechModelFace&) const = default;
};

// The record panel of a recording on this computer; `buttons` holds "stop",
// "close", "open" and "retry" as the phase offers them.
struct CaptureRecordPanelFace {
    Q_GADGET
    QML_VALUE_TYPE(captureRecordPanelFace)
    Q_PROPERTY(QString timer MEMBER timer)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QString tone MEMBER tone)
    Q_PROPERTY(bool busy MEMBER busy)
    Q_PROPERTY(bool live MEMBER live)
    Q_PROPERTY(QList<double> levels MEMBER levels)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(bool showsWords MEMBER showsWords)
    Q_PROPERTY(QString finalWords MEMBER finalWords)
    Q_PROPERTY(QString partialWords MEMBER partialWords)
    Q_PROPERTY(bool listening MEMBER listening)
    Q_PROPERTY(QStringList buttons MEMBER buttons)
    Q_PROPERTY(bool retryEnabled MEMBER retryEnabled)

public:
    QString timer{};
    QString status{};
    QString tone{};
    bool busy = false;
    bool live = false;
    QList<double> levels{};
    bool showsWords = false;
    QString finalWords{};
    QString partialWords{};
    bool listening = false;
    QStringList buttons{};
    bool retryEnabled = false;
    // The heading over the status, empty for none.
    QString title{};

    bool operator==(const CaptureRecordPanelFace&) const = default;
};

// The compact capture window over the running recording or conversation;
// `exists` is false while nothing runs.
struct CompactCaptureFace {
    Q_GADGET
    QML_VALUE_TYPE(compactCaptureFace)
    Q_PROPERTY(bool exists MEMBER exists)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString timer MEMBER timer)
    Q_PROPERTY(bool live MEMBER live)
    Q_PROPERTY(bool muted MEMBER muted)
    Q_PROPERTY(bool canStop MEMBER canStop)
    Q_PROPERTY(bool talk MEMBER talk)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QList<double> levels MEMBER levels)
    Q_PROPERTY(QString finalWords MEMBER finalWords)
    Q_PROPERTY(QString partialWords MEMBER partialWords)
    Q_PROPERTY(bool listening MEMBER listening)
    Q_PROPERTY(QString stopLabel MEMBER stopLabel)
    Q_PROPERTY(QString stopHelp MEMBER stopHelp)
    Q_PROPERTY(bool statusAlert MEMBER statusAlert)

public:
    bool exists = false;
    QString title{};
    QString timer{};
    bool live = false;
    bool muted = false;
    bool canStop = false;
    bool talk = false;
    QString status{};
    QList<double> levels{};
    QString finalWords{};
    QString partialWords{};
    bool listening = false;
    QString stopLabel{};
    QString stopHelp{};
    bool statusAlert = false; // the status says something went wrong

    bool operator==(const CompactCaptureFace&) const = default;
};

// A banner of the cloud record panel; `key` is "fallback", "expiry",
// "hold", "credits" or "history", `action` its button's label ("" for none).
struct CloudRecordBannerRow {
    Q_GADGET
    QML_VALUE_TYPE(cloudRecordBannerRow)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString tone MEMBER tone)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QString action MEMBER action)

public:
    QString key{};
    QString tone{}; // "warning", "neutral"
    QString symbol{};
    QString message{};
    QString action{};

    bool operator==(const CloudRecordBannerRow&) const = default;
};

// A button of the cloud record panel's actions; `key` is "stop", "close",
// "openNote" or "retrySave".
struct CloudRecordButtonRow {
    Q_GADGET
    QML_VALUE_TYPE(cloudRecordButtonRow)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(bool enabled MEMBER enabled)

public:
    QString key{};
    QString label{};
    QString kind{}; // "destructive", "glass", "primary"
    bool enabled = true;

    bool operator==(const CloudRecordButtonRow&) const = default;
};

// An item of the panel's More Actions; `key` is "recover", "refresh",
// "resume", "retry" or "cancel".
struct CloudRecordMenuRow {
    Q_GADGET
    QML_VALUE_TYPE(cloudRecordMenuRow)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(bool enabled MEMBER enabled)

public:
    QString key{};
    QString label{};
    bool enabled = true;

    bool operator==(const CloudRecordMenuRow&) const = default;
};

// A step of the panel's indicator; `state` is "done", "active" or "pending".
struct CloudRecordStepRow {
    Q_GADGET
    QML_VALUE_TYPE(cloudRecordStepRow)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString state MEMBER state)

public:
    QString title{};
    QString state{};

    bool operator==(const CloudRecordStepRow&) const = default;
};

// The cloud record panel: the introduction while signed out, else the
// recording's timer, status, words, meter, steps, banners and actions.
struct CloudRecordPanelFace {
    Q_GADGET
    QML_VALUE_TYPE(cloudRecordPanelFace)
    Q_PROPERTY(bool intro MEMBER intro)
    Q_PROPERTY(QString timer MEMBER timer)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QString tone MEMBER tone)
    Q_PROPERTY(bool busy MEMBER busy)
    Q_PROPERTY(bool live MEMBER live)
    Q_PROPERTY(QList<double> levels MEMBER levels)
    Q_PROPERTY(bool showsWords MEMBER showsWords)
    Q_PROPERTY(QString finalWords MEMBER finalWords)
    Q_PROPERTY(QString partialWords MEMBER partialWords)
    Q_PROPERTY(bool listening MEMBER listening)
    Q_PROPERTY(bool showsSteps MEMBER showsSteps)
    Q_PROPERTY(QList<vellora::CloudRecordStepRow> steps MEMBER steps)
    Q_PROPERTY(QList<vellora::CloudRecordBannerRow> banners MEMBER banners)
    Q_PROPERTY(bool showsChanges MEMBER showsChanges)
    Q_PROPERTY(QList<vellora::CloudRecordButtonRow> buttons MEMBER buttons)
    Q_PROPERTY(bool actionRow MEMBER actionRow)
    Q_PROPERTY(bool menuVisible MEMBER menuVisible)
    Q_PROPERTY(QList<vellora::CloudRecordMenuRow> menu MEMBER menu)

public:
    bool intro = false;
    QString timer{};
    QString status{};
    QString tone{};
    bool busy = false;
    bool live = false;
    QList<double> levels{};
    bool showsWords = false;
    QString finalWords{};
    QString partialWords{};
    bool listening = false;
    bool showsSteps = false;
    QList<CloudRecordStepRow> steps{};
    QList<CloudRecordBannerRow> banners{};
    bool showsChanges = false;
    QList<CloudRecordButtonRow> buttons{};
    bool actionRow = false;
    bool menuVisible = false;
    QList<CloudRecordMenuRow> menu{};

    bool operator==(const CloudRecordPanelFace&) const = default;
};

// A recording of the cloud recordings page: its status and ending as their
// sentences, and its time of day ("" for an undated one).
struct CloudRecordingRow {
    Q_GADGET
    QML_VALUE_TYPE(cloudRecordingRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QString ending MEMBER ending)
    Q_PROPERTY(QString time MEMBER time)

public:
    QString id{};
    QString title{};
    QString status{};
    QString ending{};
    QString time{};

    bool operator==(const CloudRecordingRow&) const = default;
};

// A day of the cloud recordings page, newest first; "Earlier" holds the
// undated ones.
struct CloudRecordingDayRow {
    Q_GADGET
    QML_VALUE_TYPE(cloudRecordingDayRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QList<vellora::CloudRecordingRow> rows MEMBER rows)

public:
    QString id{};
    QString title{};
    QList<CloudRecordingRow> rows{};

    bool operator==(const CloudRecordingDayRow&) const = default;
};

// A change of the cloud record panel's history, with whether Undo is offered.
struct CloudRecordChangeRow {
    Q_GADGET
    QML_VALUE_TYPE(cloudRecordChangeRow)
    Q_PROPERTY(QString batchID MEMBER batchID)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(bool canUndo MEMBER canUndo)

public:
    QString batchID{};
    QString title{};
    QString detail{};
    bool canUndo = false;

    bool operator==(const CloudRecordChangeRow&) const = default;
};

} // namespace vellora
