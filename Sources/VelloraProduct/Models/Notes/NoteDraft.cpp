#include "VelloraProduct/Models/Notes/NoteDraft.h"

#include <QRandomGenerator>
#include <QUuid>
#include <cstring>

namespace vellora {

NoteDraft::NoteDraft(const notes::Note& note)
    : base(note), title(note.title), body(note.bodyMarkdown), labelsText(note.labels.join(QStringLiteral(", "))),
      retryKey(newRetryKey()) {}

QString NoteDraft::newRetryKey() {
    // A version 4 UUID from the application's securely seeded generator: a
    // load makes one per note, and a key needs to be unique, not secret.
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    quint8 bytes[16];
    std::memcpy(bytes, words, sizeof bytes);
    bytes[6] = quint8((bytes[6] & 0x0F) | 0x40);
    bytes[8] = quint8((bytes[8] & 0x3F) | 0x80);
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes), 16)).toString(QUuid::WithoutBraces).toUpper();
}

} // namespace vellora
