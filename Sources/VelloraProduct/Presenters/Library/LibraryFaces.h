#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// The library page's banner: the model's message, or the sign-in request,
// and the one button that answers it.
struct LibraryBannerFace {
    Q_GADGET
    QML_VALUE_TYPE(libraryBannerFace)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QString button MEMBER button)
    Q_PROPERTY(bool enabled MEMBER enabled)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(bool success MEMBER success)

public:
    bool shown = false;
    QString message{};
    QString button{};
    bool enabled = false;
    // What did not happen, for a failed action of the whole library.
    QString title{};
    // It tells an action that succeeded, not a failure.
    bool success = false;

    bool operator==(const LibraryBannerFace&) const = default;
};

// Why the library page lists nothing; `kind` is loading, unread, noResults,
// emptyTrash, emptyLabel or noNotes.
struct LibraryEmptyFace {
    Q_GADGET
    QML_VALUE_TYPE(libraryEmptyFace)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString message MEMBER message)

public:
    bool shown = false;
    QString kind{};
    QString symbol{};
    QString title{};
    QString message{};

    bool operator==(const LibraryEmptyFace&) const = default;
};

// The session detail page's status badge.
struct SessionBadgeFace {
    Q_GADGET
    QML_VALUE_TYPE(sessionBadgeFace)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QString tone MEMBER tone)

public:
    bool shown = false;
    QString text{};
    QString symbol{};
    QString tone{};

    bool operator==(const SessionBadgeFace&) const = default;
};

// The session banner below the detail page's header; `action` is
// "progress", "delete", "openSettings" or "retry".
struct SessionBannerFace {
    Q_GADGET
    QML_VALUE_TYPE(sessionBannerFace)
    Q_PROPERTY(bool shown MEMBER shown)
    Q_PROPERTY(QString tone MEMBER tone)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QString action MEMBER action)
    Q_PROPERTY(QString button MEMBER button)

public:
    bool shown = false;
    QString tone{};
    QString symbol{};
    QString title{};
    QString message{};
    QString action{};
    QString button{};

    bool operator==(const SessionBannerFace&) const = default;
};

// A row of the session's details: "Audio", "Language", "Status"…
struct SessionDetailRow {
    Q_GADGET
    QML_VALUE_TYPE(sessionDetailRow)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString value MEMBER value)

public:
    QString title{};
    QString value{};

    bool operator==(const SessionDetailRow&) const = default;
};

// A note the session produced, with what it did to it.
struct SessionProducedRow {
    Q_GADGET
    QML_VALUE_TYPE(sessionProducedRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString detail MEMBER detail)

public:
    QString id{};
    QString title{};
    QString detail{};

    bool operator==(const SessionProducedRow&) const = default;
};

// One turn of a conversation's transcript; `speaker` is "You" or "Vellora".
struct TranscriptBlockRow {
    Q_GADGET
    QML_VALUE_TYPE(transcriptBlockRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString speaker MEMBER speaker)
    Q_PROPERTY(QString text MEMBER text)

public:
    QString id{};
    QString speaker{};
    QString text{};

    bool operator==(const TranscriptBlockRow&) const = default;
};

} // namespace vellora
