#pragma once

#include "VelloraProduct/Models/Notes/NoteField.h"
#include "VelloraProduct/Presenters/Library/EditorSaveState.h"
#include "VelloraProduct/Presenters/Window/NotesView.h"

#include <QObject>
#include <QPointer>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// What the note editor shows of the selected note's draft (fields, save
// state, banners, toolbar) and the actions it starts; edits go to
// NotesModel::edit. Keeps no note data of its own.
class EditorPageState : public NotesView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasDraft READ hasDraft NOTIFY changed)
    Q_PROPERTY(QString noteID READ noteID NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString labelsText READ labelsText NOTIFY changed)
    Q_PROPERTY(bool readOnly READ readOnly NOTIFY changed)
    Q_PROPERTY(bool inTrash READ inTrash NOTIFY changed)
    Q_PROPERTY(bool pinned READ pinned NOTIFY changed)
    Q_PROPERTY(QString backTitle READ backTitle NOTIFY changed)
    Q_PROPERTY(vellora::EditorBadgeFace badge READ badge NOTIFY changed)
    Q_PROPERTY(bool showsSaveNow READ showsSaveNow NOTIFY changed)
    Q_PROPERTY(QList<vellora::EditorSaveState::Banner> banners READ banners NOTIFY changed)
    Q_PROPERTY(double bodySize READ bodySize NOTIFY changed)
    Q_PROPERTY(bool showsHistory READ showsHistory NOTIFY changed)
    Q_PROPERTY(QString assistantTitle READ assistantTitle CONSTANT)
    Q_PROPERTY(bool assistantAvailable READ assistantAvailable CONSTANT)

public:
    explicit EditorPageState(QObject* parent = nullptr);

    bool hasDraft() const;
    QString noteID() const;
    QString title() const;
    QString body() const;
    QString labelsText() const;
    bool readOnly() const;
    bool inTrash() const;
    bool pinned() const;
    QString backTitle() const;
    EditorBadgeFace badge() const;
    bool showsSaveNow() const;
    QList<EditorSaveState::Banner> banners() const;
    double bodySize() const;
    bool showsHistory() const;
    QString assistantTitle() const;
    bool assistantAvailable() const;

    // The field's whole new text; a title is kept to one line (see titleLine).
    Q_INVOKABLE void edit(vellora::NoteField::Value field, const QString& value);
    // The one-line form of a title text (titleLine).
    Q_INVOKABLE static QString oneLine(const QString& text);
    // The title field took the keyboard: true the first time for this
    // note while its title is the "Untitled" a new note is stored with,
    // so that the field selects it.
    Q_INVOKABLE bool titleFocused();
    Q_INVOKABLE void back();
    Q_INVOKABLE void saveNow();
    // A banner's action; signIn opens the sign-in sheet.
    Q_INVOKABLE void bannerAction(vellora::EditorSaveState::Banner::Action action);
    Q_INVOKABLE void togglePin();
    Q_INVOKABLE void trashOrRestore();

Q_SIGNALS:
    void changed();
    // The body is to take the keyboard: New Note has opened this note.
    void bodyFocusWanted();

private:
    void attach() override;

    QString m_titleFocusedFor;
};

} // namespace vellora
