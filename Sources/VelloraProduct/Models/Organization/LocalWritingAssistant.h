#pragma once

#include "VelloraPlatform/SystemLanguageModel.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <stop_token>

namespace vellora {

// The on-device writing assistant: one text task (a summary, a proofread
// version or a checklist of action items) over one note's text on the
// system's language model, one run at a time. A run that was superseded or
// cancelled changes nothing when it ends. The note is never touched here.
// Each view that needs one owns its own instance. Main thread only.
class LocalWritingAssistant : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString result READ result NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    // Over the platform's language model.
    explicit LocalWritingAssistant(QObject* parent = nullptr);
    LocalWritingAssistant(std::shared_ptr<SystemLanguageModel> model, QObject* parent = nullptr);

    bool available() const noexcept { return m_available; }
    const QString& status() const noexcept { return m_status; }
    bool running() const noexcept { return m_running; }
    const QString& result() const noexcept { return m_result; }
    const QString& error() const noexcept { return m_error; }

    // Puts another language model in place (a view test's stand-in) and
    // reads its availability.
    void useModel(std::shared_ptr<SystemLanguageModel> model);

    Q_INVOKABLE void refreshAvailability();
    Q_INVOKABLE void cancel();
    // "Summarize", "Proofread" or "Action items"; anything else summarises.
    Q_INVOKABLE void generate(const QString& text, const QString& action);

    // The session's fixed instructions, the task line of an action and the
    // prompt sent for a note.
    static const QString& instructions();
    static QString taskLine(const QString& action);
    static QString prompt(const QString& action, const QString& text);
    // The largest note (UTF-8 bytes) a run accepts.
    static constexpr qsizetype maximumTextBytes = 8000;

    static inline const QString emptyNoteMessage = QStringLiteral("Write something in this note first.");
    static inline const QString tooLongMessage = QStringLiteral(
        "This note is too long for the built-in model. Copy a shorter excerpt into a new note (up to 8,000 UTF-8 bytes).");
    static inline const QString failureMessage = QStringLiteral(
        "The local model could not complete this request. Try a shorter excerpt or check Apple Intelligence settings. "
        "Your note has not changed.");

Q_SIGNALS:
    void changed();

private:
    struct Run {
        QUuid identity;
        std::stop_source stop;
    };

    static QString statusOf(SystemLanguageModel::Availability availability);
    bool isCurrent(const QUuid& identity) const { return m_run && m_run->identity == identity; }
    void endRun(const QUuid& identity);
    void set(bool& field, bool value);
    void set(QString& field, const QString& value);

    std::shared_ptr<SystemLanguageModel> m_model;
    bool m_available = false;
    QString m_status;
    bool m_running = false;
    QString m_result;
    QString m_error;
    // The current run's identity and stop; none while idle. Cancelling
    // replaces the identity, so an abandoned run drops its outcome.
    std::optional<Run> m_run;
    QUuid m_generation = QUuid::createUuid();
};

} // namespace vellora
