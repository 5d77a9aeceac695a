#pragma once

#include "VelloraProduct/Models/Notes/NoteActionFailure.h"

#include <QList>
#include <QString>
#include <optional>

namespace vellora {

// Where a notice belongs: the page, note, settings pane, sheet or window
// whose action it reports. A page is a library section ("notes", "trash",
// "label:Work"), one of the window's other pages ("capture", "sessions"),
// or one of the groups below.
struct NoticePlace {
    // Every list of the library at once.
    static inline const QString libraryLists = QStringLiteral("libraryLists");
    // The lists and New Session, which records into the library.
    static inline const QString libraryPages = QStringLiteral("libraryPages");

    enum class Kind { window, note, page, settingsPane, sheet };

    Kind kind = Kind::window;
    QString id{};

    static NoticePlace window() { return {}; }
    static NoticePlace note(QString id) { return {Kind::note, std::move(id)}; }
    static NoticePlace page(QString id) { return {Kind::page, std::move(id)}; }
    static NoticePlace settingsPane(QString id) { return {Kind::settingsPane, std::move(id)}; }
    static NoticePlace sheet(QString id) { return {Kind::sheet, std::move(id)}; }

    // Whether a view at `shown` shows a notice of this place: the window's
    // own notices show everywhere, a group's on each of its pages.
    bool showsAt(const NoticePlace& shown) const;

    friend bool operator==(const NoticePlace&, const NoticePlace&) = default;
};

// What the user can do about a notice, each a control of the view that shows it.
enum class NoticeAction { retrySave, tryAgain, refresh, checkBilling, signInAgain, showInFolder };

// One thing that happened, told once: its heading and sentence, its kind,
// its place and the actions that answer it. The model whose action it
// reports publishes it and takes it back when its cause is gone.
struct Notice {
    enum class Kind { failure, success, progress };

    QString heading;
    QString sentence;
    Kind kind = Kind::failure;
    NoticePlace place{};
    QList<NoticeAction> actions{};
    // Its cause outlives the user's move: it stays until the model takes it
    // back (a library that could not be read, a sign-in asked for). Any
    // other notice goes when the user leaves its place.
    bool standing = false;
    // The note action whose failure this is, if it is one.
    std::optional<NoteActionFailure> failedAction{};
    // The file an action such as Show in Folder is about.
    QString file{};

    bool offers(NoticeAction action) const { return actions.contains(action); }

    friend bool operator==(const Notice&, const Notice&) = default;
};

} // namespace vellora
