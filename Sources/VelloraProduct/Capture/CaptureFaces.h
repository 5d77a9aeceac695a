#pragma once

#include <QObject>
#include <QString>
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
