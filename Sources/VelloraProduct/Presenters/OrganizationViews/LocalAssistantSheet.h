#pragma once

#include "VelloraProduct/Models/Organization/VoiceOrganizationModel.h"
#include "VelloraProduct/Presenters/Window/NotesView.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// The writing-assistant sheet's decisions: the note it was opened for (its
// id, and its draft's body and generation at that moment) and whether a
// result may still be written back to it. Main thread only.
class LocalAssistantSheet : public NotesView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString noteID MEMBER m_noteID NOTIFY changed)
    Q_PROPERTY(QString sourceBody MEMBER m_sourceBody NOTIFY changed)
    Q_PROPERTY(qint64 sourceGeneration MEMBER m_sourceGeneration NOTIFY changed)
    Q_PROPERTY(QString applyError READ applyError NOTIFY changed)

public:
    explicit LocalAssistantSheet(QObject* parent = nullptr) : NotesView(parent) {}

    const QString& applyError() const noexcept { return m_applyError; }

    // Writes `result` in place of the note's text (replace) or after it,
    // one blank line apart; true when the sheet may close. Refuses with
    // `applyError` when the note is no longer exactly as it was opened or
    // the notes model turns the edit down.
    Q_INVOKABLE bool apply(bool replace, const QString& result);

    static inline const QString changedMessage = QStringLiteral(
        "This note changed while the model was working. Copy the result or reopen the assistant from the current note.");
    static inline const QString busyMessage = QStringLiteral("Wait for the current library request to finish, then retry.");

Q_SIGNALS:
    void changed();

private:
    void attach() override { Q_EMIT changed(); }
    void refuse(const QString& sentence);

    QString m_noteID;
    QString m_sourceBody;
    qint64 m_sourceGeneration = 0;
    QString m_applyError;
};

// Gives a view the organization model of its notes model, and loads the
// agent instructions each time the view comes on screen.
class VoiceInstructionSettingsModel : public NotesView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vellora::VoiceOrganizationModel* organization READ organization NOTIFY changed)

public:
    explicit VoiceInstructionSettingsModel(QObject* parent = nullptr) : NotesView(parent) {}

    VoiceOrganizationModel* organization() const;

    Q_INVOKABLE void appeared();

Q_SIGNALS:
    void changed();

private:
    void attach() override { Q_EMIT changed(); }
};

} // namespace vellora
