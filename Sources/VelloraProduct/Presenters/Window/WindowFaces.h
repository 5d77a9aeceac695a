#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// The running-session chip of the window's header and compact chrome.
struct ChipFace {
    Q_GADGET
    QML_VALUE_TYPE(chipFace)
    Q_PROPERTY(bool visible MEMBER visible)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString timer MEMBER timer)
    Q_PROPERTY(bool live MEMBER live)
    Q_PROPERTY(bool talk MEMBER talk)

public:
    bool visible = false;
    QString title{};
    QString timer{};
    bool live = false;
    bool talk = false;

    bool operator==(const ChipFace&) const = default;
};

// The window's toast; `margin` is its distance from the window's bottom.
struct ToastFace {
    Q_GADGET
    QML_VALUE_TYPE(toastFace)
    Q_PROPERTY(bool visible MEMBER visible)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString action MEMBER action)
    Q_PROPERTY(int margin MEMBER margin)

public:
    bool visible = false;
    QString text{};
    QString action{};
    int margin = 0;

    bool operator==(const ToastFace&) const = default;
};

// The conflict sheet: shown for the model's conflict, with both versions
// once the draft and the saved note are known.
struct ConflictFace {
    Q_GADGET
    QML_VALUE_TYPE(conflictFace)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(bool versions MEMBER versions)
    Q_PROPERTY(QString draftTitle MEMBER draftTitle)
    Q_PROPERTY(QString draftBody MEMBER draftBody)
    Q_PROPERTY(QString savedTitle MEMBER savedTitle)
    Q_PROPERTY(QString savedBody MEMBER savedBody)
    // Keep My Draft: not over a saved version that is in the Trash.
    Q_PROPERTY(bool keepEnabled MEMBER keepEnabled)

public:
    bool shown = false;
    bool versions = false;
    QString draftTitle{};
    QString draftBody{};
    QString savedTitle{};
    QString savedBody{};
    bool keepEnabled = false;

    bool operator==(const ConflictFace&) const = default;
};

// The compact window's Mute button over the running conversation.
struct MuteFace {
    Q_GADGET
    QML_VALUE_TYPE(muteFace)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(bool muted MEMBER muted)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(bool enabled MEMBER enabled)
    Q_PROPERTY(QString help MEMBER help)

public:
    bool shown = false;
    bool muted = false;
    QString label{};
    QString symbol{};
    bool enabled = false;
    QString help{};

    bool operator==(const MuteFace&) const = default;
};

// The sign-in landing: its status and its notice (the card is the
// component table's "card.signIn").
struct LandingFace {
    Q_GADGET
    QML_VALUE_TYPE(landingFace)
    Q_PROPERTY(bool busy MEMBER busy)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QString notice MEMBER notice)
    Q_PROPERTY(bool retry MEMBER retry)

public:
    bool busy = false;
    QString message{};
    QString notice{};
    // Whether running the confirmation again answers the message.
    bool retry = false;

    bool operator==(const LandingFace&) const = default;
};

// The sidebar's rows: a destination opens its section, a label row its
// label, a recent row its note, a settings row its pane. Which of them
// shows selected is told apart (SidebarSelection), so that opening another
// section changes no list and re-makes no row.
struct DestinationRow {
    Q_GADGET
    QML_VALUE_TYPE(destinationRow)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QString section MEMBER section)

public:
    QString title{};
    QString symbol{};
    QString section{};

    bool operator==(const DestinationRow&) const = default;
};

struct LabelRow {
    Q_GADGET
    QML_VALUE_TYPE(labelRow)
    Q_PROPERTY(QString name MEMBER name)

public:
    QString name{};

    bool operator==(const LabelRow&) const = default;
};

struct RecentRow {
    Q_GADGET
    QML_VALUE_TYPE(recentRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)

public:
    QString id{};
    QString title{};

    bool operator==(const RecentRow&) const = default;
};

// The sidebar's selected rows: a destination's section, a label's name, a
// recent note's id; each empty when none of its rows is selected.
struct SidebarSelection {
    Q_GADGET
    QML_VALUE_TYPE(sidebarSelection)
    Q_PROPERTY(QString destination MEMBER destination)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString recent MEMBER recent)

public:
    QString destination{};
    QString label{};
    QString recent{};

    bool operator==(const SidebarSelection&) const = default;
};

struct SettingsRow {
    Q_GADGET
    QML_VALUE_TYPE(settingsRow)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString symbol MEMBER symbol)

public:
    QString key{};
    QString title{};
    QString symbol{};

    bool operator==(const SettingsRow&) const = default;
};

// An entry of the account menu; `key` is "usage", "settings", "upgrade",
// "managePlan" or "signOut".
struct AccountItemRow {
    Q_GADGET
    QML_VALUE_TYPE(accountItemRow)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QString trailing MEMBER trailing)
    Q_PROPERTY(bool accent MEMBER accent)
    Q_PROPERTY(QString accessibilityLabel MEMBER accessibilityLabel)

public:
    QString key{};
    QString title{};
    QString symbol{};
    QString trailing{};
    bool accent = false;
    QString accessibilityLabel{};

    bool operator==(const AccountItemRow&) const = default;
};

// The sidebar's account row and its menu.
struct AccountFace {
    Q_GADGET
    QML_VALUE_TYPE(accountFace)
    Q_PROPERTY(bool signedIn MEMBER signedIn)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(bool isPro MEMBER isPro)
    Q_PROPERTY(QString usage MEMBER usage)
    Q_PROPERTY(QList<vellora::AccountItemRow> items MEMBER items)
    Q_PROPERTY(QString accessibilityLabel MEMBER accessibilityLabel)
    Q_PROPERTY(QString accessibilityHint MEMBER accessibilityHint)
    Q_PROPERTY(QString help MEMBER help)
    Q_PROPERTY(QString signOutRefusal MEMBER signOutRefusal)

public:
    bool signedIn = false;
    QString name{};
    bool isPro = false;
    QString usage{};
    QList<AccountItemRow> items{};
    QString accessibilityLabel{};
    QString accessibilityHint{};
    QString help{};
    QString signOutRefusal{};

    bool operator==(const AccountFace&) const = default;
};

// What the writing-assistant sheet is opened for: the note, and its
// draft's body and generation when the editor asked; not `shown` while the
// sheet is not.
struct AssistantRequestFace {
    Q_GADGET
    QML_VALUE_TYPE(assistantRequestFace)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString body MEMBER body)
    Q_PROPERTY(qint64 generation MEMBER generation)

public:
    bool shown = false;
    QString id{};
    QString body{};
    qint64 generation = 0;

    bool operator==(const AssistantRequestFace&) const = default;
};

// A spoken language of a picker: its code, and the name shown.
struct LanguageRow {
    Q_GADGET
    QML_VALUE_TYPE(languageRow)
    Q_PROPERTY(QString code MEMBER code)
    Q_PROPERTY(QString name MEMBER name)

public:
    QString code{};
    QString name{};

    bool operator==(const LanguageRow&) const = default;
};

} // namespace vellora
