#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace vellora {

// One proposed change of one note. Every case carries its operationID; the
// cases that act on an existing note also carry the note and the revision
// the change was planned against.
struct VoiceNoteOperation {
    struct Create {
        QString operationID;
        QString title;
        QString body;
        QStringList labels;
        friend bool operator==(const Create& a, const Create& b);
    };
    struct Append {
        QString operationID;
        QString noteID;
        qint64 expectedRevision = 0;
        QString text;
        friend bool operator==(const Append& a, const Append& b);
    };
    struct ReplaceSection {
        QString operationID;
        QString noteID;
        qint64 expectedRevision = 0;
        QString original;
        QString replacement;
        friend bool operator==(const ReplaceSection& a, const ReplaceSection& b);
    };
    struct SetLabels {
        QString operationID;
        QString noteID;
        qint64 expectedRevision = 0;
        QStringList labels;
        friend bool operator==(const SetLabels& a, const SetLabels& b);
    };

    struct Target {
        QString noteID;
        qint64 expectedRevision = 0;
    };

    std::variant<Create, Append, ReplaceSection, SetLabels> value;

    static VoiceNoteOperation create(QString operationID, QString title, QString body, QStringList labels) {
        return {Create{std::move(operationID), std::move(title), std::move(body), std::move(labels)}};
    }
    static VoiceNoteOperation append(QString operationID, QString noteID, qint64 expectedRevision, QString text) {
        return {Append{std::move(operationID), std::move(noteID), expectedRevision, std::move(text)}};
    }
    static VoiceNoteOperation replaceSection(QString operationID, QString noteID, qint64 expectedRevision, QString original,
                                             QString replacement) {
        return {ReplaceSection{std::move(operationID), std::move(noteID), expectedRevision, std::move(original),
                               std::move(replacement)}};
    }
    static VoiceNoteOperation setLabels(QString operationID, QString noteID, qint64 expectedRevision, QStringList labels) {
        return {SetLabels{std::move(operationID), std::move(noteID), expectedRevision, std::move(labels)}};
    }

    const QString& operationID() const;
    // The note and base revision of append, replaceSection and setLabels;
    // none for create.
    std::optional<Target> target() const;

    // {"operationID", "action", ...the action's keys}.
    QJsonObject toJson() const;
    // Exact keys: an unknown key fails with VoiceOrganizationError.invalid
    // ("The organizer returned unknown fields."), an action other than the
    // four with "The organizer proposed an unsupported operation."; missing
    // keys and wrong types are DecodingError. Sizes and identities are left
    // to VoiceOrganizationProposal::validate().
    static VoiceNoteOperation fromJson(const QJsonValue& value);

    friend bool operator==(const VoiceNoteOperation&, const VoiceNoteOperation&) = default;
};

} // namespace vellora
