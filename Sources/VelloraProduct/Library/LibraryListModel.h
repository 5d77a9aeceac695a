#pragma once

#include "NotesLib/Note.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <vector>

namespace vellora {

class NotesModel;

// The rows of the library list: exactly the notes model's visible notes, in
// its order. Previews and dates are computed in data() for the rows asked
// for; a change of one note or of its draft is that row's dataChanged.
class LibraryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the library page")
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        PreviewRole,
        PinnedRole,
        LabelsRole,
        DateRole,
        UnsavedRole,
        GroupRole,        // "Pinned", "Notes", "Deleted"; empty without pinned notes
        LastInGroupRole,  // no separator under the row
    };

    explicit LibraryListModel(NotesModel& notes, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const notes::Note* noteAt(int row) const;
    // The time the dates are shown against; the current time by default.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

private:
    void reload();
    void draftsChanged();
    struct Shown {
        QString title;
        QString body;
        bool unsaved = false;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    Shown shown(const notes::Note& note) const;

    NotesModel& m_notes;
    std::vector<notes::Note> m_rows;
    QHash<QString, int> m_rowOf;
    QHash<QString, Shown> m_drafted;  // what the rows with drafts show
    int m_pinnedCount = 0;
};

} // namespace vellora
