#pragma once

#include "VelloraProduct/Presenters/Library/LibraryListModel.h"
#include "VelloraProduct/Presenters/Library/LibraryFaces.h"
#include "VelloraProduct/Presenters/Window/NotesView.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace vellora {

// What the library page shows of the notes model (title, banner, empty
// state, the list) and the actions it starts. Keeps no facts of its own.
class LibraryPageState : public NotesView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vellora::LibraryListModel* list READ list NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool inTrash READ inTrash NOTIFY changed)
    Q_PROPERTY(bool newNoteEnabled READ newNoteEnabled NOTIFY changed)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY changed)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    Q_PROPERTY(vellora::LibraryBannerFace banner READ banner NOTIFY changed)
    Q_PROPERTY(vellora::LibraryEmptyFace empty READ empty NOTIFY changed)
    Q_PROPERTY(bool showsList READ showsList NOTIFY changed)

public:
    explicit LibraryPageState(QObject* parent = nullptr);
    ~LibraryPageState() override;

    LibraryListModel* list() const { return m_list.get(); }
    QString title() const;
    QString subtitle() const;
    bool inTrash() const;
    bool newNoteEnabled() const;
    bool refreshEnabled() const;
    QString search() const;
    void setSearch(const QString& text);
    // {shown, message, button ("Sign In Again", "Try Again", "Refresh"), enabled}
    LibraryBannerFace banner() const;
    // {shown, kind, symbol, title, message}; kinds: loading, unread (the
    // failure's sentence, with Refresh), noResults, emptyTrash, noNotes,
    // emptyLabel (awaitingAccount shows nothing).
    LibraryEmptyFace empty() const;
    bool showsList() const;

    Q_INVOKABLE void select(int row);
    Q_INVOKABLE void newNote();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void bannerAction();
    // The filter menu: "notes" or "trash"; the selection is cleared.
    Q_INVOKABLE void show(const QString& section);
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void newSession();

Q_SIGNALS:
    void changed();

private:
    void attach() override;
    std::unique_ptr<LibraryListModel> m_list;
};

} // namespace vellora
