/*
 * Connects the Talk options in QML with the engine's source. Getters read the source's current
 * readings and nothing is cached here; setters pass a changed value to the source, run its save
 * operation and emit changed. The hint is derived from the same instructions text by the rules at
 * the top.
 */
#include "VelloraProduct/Presenters/TalkViews/TalkOptionsView.h"

#include "VelloraProduct/Presenters/Capture/CaptureRules.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Talk/CloudTalkRules.h"

namespace vellora {

namespace TalkOptionsRules {

// The limit counts encoded bytes, not characters: 2,000 letters "é" take 4,000 bytes and just fit,
// while 2,001 take 4,002 and are over.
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
    m_source.follow(m_notes);
    Q_EMIT changed();
}

void TalkOptionsView::setSource(std::shared_ptr<CloudTalkSource> source) {
    m_source.give(std::move(source));
    Q_EMIT changed();
}

QString TalkOptionsView::language() const { return m_source.readings().language; }

QString TalkOptionsView::instructions() const { return m_source.readings().instructions; }

// Without a source nothing can be edited, and the setters test this themselves, so a write from
// QML during a busy phase is dropped.
bool TalkOptionsView::editable() const { return m_source.get() && !CloudTalkRules::isBusy(m_source.readings().phase); }

QList<LanguageRow> TalkOptionsView::languages() { return CaptureRules::cloudLanguages(); }

// Each change goes to the engine and is stored at once; the engine stores
// nothing while busy or while the preferences are over the limit.
void TalkOptionsView::setLanguage(const QString& language) {
    CloudTalkSource* source = m_source.get();
    // An equal value ends here, so a control writing back what it has just read causes no save and
    // no further signal.
    if (!source || !editable() || language == source->readings().language) return;
    source->setLanguage(language);
    (void)source->run(CloudTalkSource::Operation::savePreferences);
    Q_EMIT changed();
}

void TalkOptionsView::setInstructions(const QString& instructions) {
    CloudTalkSource* source = m_source.get();
    if (!source || !editable() || instructions == source->readings().instructions) return;
    // The value must be set before the save runs, as the operation itself carries no text.
    source->setInstructions(instructions);
    (void)source->run(CloudTalkSource::Operation::savePreferences);
    Q_EMIT changed();
}

} // namespace vellora
