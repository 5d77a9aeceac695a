#pragma once

#include "VelloraProduct/Presenters/TalkViews/CloudTalkSource.h"
#include "VelloraProduct/Presenters/Window/NotesView.h"
#include "VelloraProduct/Presenters/Window/WindowFaces.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace vellora {

class NotesHost;

// The limit of the agent preferences: 4,000 bytes of UTF-8, which the
// texts call 4,000 characters. Pure.
namespace TalkOptionsRules {
inline constexpr qsizetype preferenceBytes = 4000;
bool overLimit(const QString& instructions);
struct Hint {
    QString text;
    bool danger = false;
    friend bool operator==(const Hint&, const Hint&) = default;
};
Hint hint(const QString& instructions);
} // namespace TalkOptionsRules

// The Talk options: the language of new conversations and the agent
// preferences, read from the engine's readings, edited on the engine
// through its source and stored by the engine's own rule after every
// change. Main thread only.
class TalkOptionsView : public NotesView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
    Q_PROPERTY(QList<vellora::LanguageRow> languages READ languages CONSTANT)
    Q_PROPERTY(QString instructions READ instructions WRITE setInstructions NOTIFY changed)
    Q_PROPERTY(bool editable READ editable NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(bool hintDanger READ hintDanger NOTIFY changed)

public:
    explicit TalkOptionsView(QObject* parent = nullptr);

    // Replaces the source of the engine's readings; the view then reads and
    // calls only it.
    void setSource(std::shared_ptr<CloudTalkSource> source);

    QString language() const;
    void setLanguage(const QString& language);
    static QList<LanguageRow> languages();
    QString instructions() const;
    void setInstructions(const QString& instructions);
    bool editable() const;
    QString hint() const { return TalkOptionsRules::hint(instructions()).text; }
    bool hintDanger() const { return TalkOptionsRules::hint(instructions()).danger; }

Q_SIGNALS:
    void changed();

private:
    void attach() override;

    CloudTalkSourceSlot m_source{this, [this] { Q_EMIT changed(); }};
};

} // namespace vellora
