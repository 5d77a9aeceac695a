#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// A note a batch changed, as its link reads: "Created " or "Updated " and
// its title.
struct ChangedNoteRow {
    Q_GADGET
    QML_VALUE_TYPE(changedNoteRow)
    Q_PROPERTY(QString noteID MEMBER noteID)
    Q_PROPERTY(QString label MEMBER label)

public:
    QString noteID{};
    QString label{};

    bool operator==(const ChangedNoteRow&) const = default;
};

// A batch of note changes as its row shows it, in a note's history and on
// its conversation's page. `empty` is "No note changes needed" for a batch
// that changed nothing; `conversation` is "unknown" (the host does not
// say), "exists" or "deleted".
struct ChangeBatchRow {
    Q_GADGET
    QML_VALUE_TYPE(changeBatchRow)
    Q_PROPERTY(qint64 sequence MEMBER sequence)
    Q_PROPERTY(QString sessionID MEMBER sessionID)
    Q_PROPERTY(QString empty MEMBER empty)
    Q_PROPERTY(QList<vellora::ChangedNoteRow> notes MEMBER notes)
    Q_PROPERTY(QString time MEMBER time)
    Q_PROPERTY(bool undone MEMBER undone)
    Q_PROPERTY(bool showsUndo MEMBER showsUndo)
    Q_PROPERTY(QString undoHelp MEMBER undoHelp)
    Q_PROPERTY(QString conversation MEMBER conversation)

public:
    qint64 sequence = 0;
    QString sessionID{};
    QString empty{};
    QList<ChangedNoteRow> notes{};
    QString time{};
    bool undone = false;
    bool showsUndo = false;
    QString undoHelp{};
    QString conversation{};

    bool operator==(const ChangeBatchRow&) const = default;
};

// A turn of the source sheet's transcript: "You" or "Vellora", its text,
// and whether the batch was made from it.
struct SourceTurnRow {
    Q_GADGET
    QML_VALUE_TYPE(sourceTurnRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString speaker MEMBER speaker)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(bool emphasized MEMBER emphasized)

public:
    QString id{};
    QString speaker{};
    QString text{};
    bool emphasized = false;

    bool operator==(const SourceTurnRow&) const = default;
};

} // namespace vellora
