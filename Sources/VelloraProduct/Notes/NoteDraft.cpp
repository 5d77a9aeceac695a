/*
 * Starts a draft as an unedited copy of its note, with labels as comma-separated text and a fresh
 * uppercase UUID key.
 */
#include "VelloraProduct/Notes/NoteDraft.h"

#include <QUuid>

namespace vellora {

NoteDraft::NoteDraft(const notes::Note& note)
    : base(note),
      title(note.title),
      body(note.bodyMarkdown),
      labelsText(note.labels.join(QStringLiteral(", "))),
      retryKey(newRetryKey()) {}

QString NoteDraft::newRetryKey() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

} // namespace vellora
