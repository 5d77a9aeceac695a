#pragma once

#include "VelloraProduct/Models/Organization/OrganizationFaces.h"
#include "VelloraSessionCore/VoiceInstructionRevision.h"
#include "VelloraSessionCore/VoiceOrganizationReceipt.h"
#include "VelloraSessionCore/VoiceTranscriptItem.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <vector>

namespace vellora {

class NotesHost;

// The view state of the source sheet of one change batch: the instruction
// revision in force and the conversation read page by page from the local
// store, with the batch's source turns marked. Reads only; changes nothing.
// Main thread only.
class VoiceOrganizationSourceModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the view that shows a batch's source")
    // [{id, speaker ("You" or "Vellora"), text, emphasized}], in sequence order.
    Q_PROPERTY(QList<vellora::SourceTurnRow> items READ items NOTIFY changed)
    Q_PROPERTY(bool hasInstructions READ hasInstructions NOTIFY changed)
    Q_PROPERTY(QString instructionsTitle READ instructionsTitle NOTIFY changed)
    Q_PROPERTY(QString instructionsBody READ instructionsBody NOTIFY changed)
    Q_PROPERTY(bool more READ more NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)

public:
    static constexpr qint64 page = 100;

    VoiceOrganizationSourceModel(NotesHost& notes, VoiceOrganizationReceipt receipt, QObject* parent = nullptr);

    const VoiceOrganizationReceipt& receipt() const noexcept { return m_receipt; }
    const std::vector<VoiceTranscriptItem>& transcript() const noexcept { return m_items; }
    QList<SourceTurnRow> items() const;
    bool hasInstructions() const noexcept { return m_instructions.has_value(); }
    QString instructionsTitle() const;
    QString instructionsBody() const { return m_instructions ? m_instructions->body : QString(); }
    bool more() const noexcept { return m_more; }
    const QString& status() const noexcept { return m_status; }

    // The sheet came on screen: the revision, then the first page.
    Q_INVOKABLE void load();
    Q_INVOKABLE void loadMore();

    static inline const QString sessionDeletedMessage =
        QStringLiteral("The source conversation was deleted. These note changes and their Undo are kept.");

Q_SIGNALS:
    void changed();

private:
    bool isLocal() const;

    NotesHost* m_notes;
    QPointer<QObject> m_alive; // the notes model
    VoiceOrganizationReceipt m_receipt;
    std::vector<VoiceTranscriptItem> m_items;
    std::optional<VoiceInstructionRevision> m_instructions;
    bool m_more = false;
    QString m_status;
    // A transcript page is being read; it is not asked for twice.
    bool m_loadingMore = false;
};

// The one source sheet a page of the change history shows at a time.
class OrganizationSourceSheet {
public:
    VoiceOrganizationSourceModel* model() const noexcept { return m_model.get(); }
    void show(NotesHost& notes, const VoiceOrganizationReceipt& receipt) {
        m_model = std::make_unique<VoiceOrganizationSourceModel>(notes, receipt);
    }
    // False when no sheet was shown.
    bool close();

private:
    std::unique_ptr<VoiceOrganizationSourceModel> m_model;
};

} // namespace vellora
