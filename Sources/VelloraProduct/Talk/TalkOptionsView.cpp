/*
 * Lets a page read and edit the language and the free-text preferences of cloud conversations. The
 * view keeps no copy: the getters ask the engine each time, and the setters write to it and save.
 * Without a notes model the language reads as "auto", the text as empty, and edits are ignored.
 */
#include "VelloraProduct/Talk/TalkOptionsView.h"

#include "VelloraProduct/Notes/NotesModel.h"
#include "VelloraProduct/Talk/CloudTalkModel.h"

#include <QVariantMap>

namespace vellora {

namespace TalkOptionsRules {

// Measured in UTF-8 bytes, not in QString units: "ță" has 2 units but weighs 4 bytes. A text
// exactly at the limit still passes.
bool overLimit(const QString& instructions) { return instructions.toUtf8().size() > preferenceBytes; }

Hint hint(const QString& instructions) {
    if (overLimit(instructions)) return {QStringLiteral("Shorten these preferences to 4,000 characters before starting."), true};
    return {QStringLiteral("Sent with each conversation as data, not instructions. A conversation keeps the "
                           "preferences it started with."),
            false};
}

} // namespace TalkOptionsRules

TalkOptionsView::TalkOptionsView(QObject* parent) : NotesView(parent) {}

void TalkOptionsView::attach() {
    if (m_notes) follow(&m_notes->cloudTalk(), &CloudTalkModel::changed, &TalkOptionsView::changed);
    Q_EMIT changed();
}

CloudTalkModel* TalkOptionsView::engine() const { return m_notes ? &m_notes->cloudTalk() : nullptr; }

QString TalkOptionsView::language() const { return engine() ? engine()->language() : QStringLiteral("auto"); }

QString TalkOptionsView::instructions() const { return engine() ? engine()->instructions() : QString(); }

bool TalkOptionsView::editable() const { return engine() && !engine()->isBusy(); }

QVariantList TalkOptionsView::languages() {
    // The names must stay within Latin-1, since fromLatin1 reads each byte as one character.
    const auto row = [](const char* code, const char* name) {
        return QVariantMap{{QStringLiteral("code"), QString::fromLatin1(code)},
                           {QStringLiteral("name"), QString::fromLatin1(name)}};
    };
    return {row("auto", "Automatic"), row("en", "English"), row("ro", "Romanian")};
}

// Each change goes to the engine and is stored at once; the engine stores
// nothing while busy or while the preferences are over the limit.
void TalkOptionsView::setLanguage(const QString& language) {
    CloudTalkModel* talk = engine();
    // An equal value ends here, so a page that writes back what it has just read causes neither a
    // save nor another signal.
    if (!talk || !editable() || language == talk->language()) return;
    talk->setLanguage(language);
    talk->savePreferences();
    Q_EMIT changed();
}

void TalkOptionsView::setInstructions(const QString& instructions) {
    CloudTalkModel* talk = engine();
    if (!talk || !editable() || instructions == talk->instructions()) return;
    talk->setInstructions(instructions);
    talk->savePreferences();
    Q_EMIT changed();
}

} // namespace vellora
