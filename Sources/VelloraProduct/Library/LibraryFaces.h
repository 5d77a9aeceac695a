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

public:
    bool shown = false;
    QString message{};
    QString button{};
    bool enabled = false;

    bool operator==(const LibraryBannerFace&) const = default;
};

// Why the library page lists nothing; `kind` is loading, noResults,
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

} // namespace vellora
