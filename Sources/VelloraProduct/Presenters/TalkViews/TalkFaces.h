#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// A banner of the capture page's Talk panel; `key` is "failure", "blocker",
// "expiry", "reconnecting", "hold" or "credits".
struct TalkNoticeRow {
    Q_GADGET
    QML_VALUE_TYPE(talkNoticeRow)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(bool warning MEMBER warning)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QString message MEMBER message)

public:
    QString key{};
    bool warning = false;
    QString symbol{};
    QString message{};

    bool operator==(const TalkNoticeRow&) const = default;
};

// The bill of an ended conversation on the Talk panel; `shown` is false
// while there is none.
struct TalkReceiptFace {
    Q_GADGET
    QML_VALUE_TYPE(talkReceiptFace)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(bool pending MEMBER pending)
    Q_PROPERTY(bool settling MEMBER settling)
    Q_PROPERTY(bool checkAgain MEMBER checkAgain)

public:
    bool shown = false;
    QString text{};
    bool pending = false;
    bool settling = false;
    bool checkAgain = false;

    bool operator==(const TalkReceiptFace&) const = default;
};

// The capture page's Talk panel: its body ("gate", "introduction" or
// "conversation"), the gate, the notices, the receipts, the status row's
// indicator ("none", "progress", "mutedDot", "accentDot", "speaking") and
// the footer ("recordInstead", "startTalking", "connecting", "live",
// "newConversation").
struct TalkPanelFace {
    Q_GADGET
    QML_VALUE_TYPE(talkPanelFace)
    Q_PROPERTY(QString body MEMBER body)
    Q_PROPERTY(QString gateTitle MEMBER gateTitle)
    Q_PROPERTY(QString gateText MEMBER gateText)
    Q_PROPERTY(bool gateProgress MEMBER gateProgress)
    Q_PROPERTY(bool gateCheckAgain MEMBER gateCheckAgain)
    Q_PROPERTY(QList<vellora::TalkNoticeRow> notices MEMBER notices)
    Q_PROPERTY(vellora::TalkReceiptFace introReceipt MEMBER introReceipt)
    Q_PROPERTY(vellora::TalkReceiptFace receipt MEMBER receipt)
    Q_PROPERTY(bool undoNote MEMBER undoNote)
    Q_PROPERTY(QString indicator MEMBER indicator)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QString clock MEMBER clock)
    Q_PROPERTY(QString footer MEMBER footer)
    Q_PROPERTY(bool footerEnabled MEMBER footerEnabled)
    Q_PROPERTY(QString muteLabel MEMBER muteLabel)
    Q_PROPERTY(QString muteSymbol MEMBER muteSymbol)
    Q_PROPERTY(bool forced MEMBER forced)
    Q_PROPERTY(bool statusAlert MEMBER statusAlert)

public:
    QString body{};
    QString gateTitle{};
    QString gateText{};
    bool gateProgress = false;
    bool gateCheckAgain = false;
    QList<TalkNoticeRow> notices{};
    TalkReceiptFace introReceipt{};
    TalkReceiptFace receipt{};
    bool undoNote = false;
    QString indicator{};
    QString status{};
    QString clock{};
    QString footer{};
    bool footerEnabled = false;
    QString muteLabel{};
    QString muteSymbol{};
    bool forced = false;
    // The status says why the conversation failed or was ended by the
    // service: a screen reader is told at once.
    bool statusAlert = false;

    bool operator==(const TalkPanelFace&) const = default;
};

} // namespace vellora
