// The notes a local conversation's next organization job may read: every
// library note earlier jobs changed, then the best matches of the new source.
#include "VelloraProduct/Store/LocalNotesStore.h"

#include "VelloraSessionCore/VoiceOrganizationContext.h"
#include "VelloraSessionCore/VoiceOrganizationJob.h"
#include "VelloraSessionCore/VoiceTalkError.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <memory>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

namespace vellora {

namespace {

constexpr qint64 kPageLimit = 50;
// With 50 results a page, a scan covers at most 5,000 results before it gives up with an error.
constexpr int kMaximumPages = 100;
constexpr qsizetype kMaximumTouched = 24;
// Together with the touched limit this bounds the answer: 24 touched notes plus 8 matches is at
// most 32 ids.
constexpr qsizetype kMatchedNotes = 8;
constexpr qsizetype kMinimumTermGraphemes = 3;

// Both types are 16-bit code units, so only the pointer type changes. The pointer is borrowed and
// stays valid only while the string lives unchanged.
const UChar* icu(const QString& text) { return reinterpret_cast<const UChar*>(text.utf16()); }

[[noreturn]] void foldingFailed() {
    throw VoiceTalkError::invalid(QStringLiteral("This text could not be prepared for the note search."));
}

// Runs an ICU transformation that writes into a buffer of a guessed size,
// retrying once with the size it asks for.
template <typename Transform>
QString transformed(const QString& text, Transform transform) {
    // The first guess is half as long again plus 8 units, so a text of 10 units gets a buffer of
    // 23.
    QString out(text.size() + text.size() / 2 + 8, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length =
        transform(icu(text), int32_t(text.size()), reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &status);
    // On overflow ICU returns the length it needs. The status has to be reset before the retry,
    // because ICU functions return at once when they are handed a failing status.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.resize(length);
        status = U_ZERO_ERROR;
        length = transform(icu(text), int32_t(text.size()), reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &status);
    }
    if (U_FAILURE(status)) foldingFailed();
    out.truncate(length);
    return out;
}

// Calls `visit(scalar, its UTF-16 units)` for each Unicode scalar; a lone
// surrogate is visited as itself.
template <typename Visit>
void forEachScalar(const QString& text, Visit visit) {
    for (qsizetype index = 0; index < text.size();) {
        char32_t scalar = text.at(index).unicode();
        qsizetype units = 1;
        // The bound on index keeps a high surrogate at the very end of the text from reading past
        // it.
        if (QChar::isHighSurrogate(scalar) && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(text.at(index), text.at(index + 1));
            units = 2;
        }
        visit(scalar, QStringView(text).mid(index, units));
        index += units;
    }
}

// Case- and diacritic-insensitive folding, the same in every locale:
// canonical decomposition, combining marks removed, full case folding.
QString fold(const QString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status)) foldingFailed();
    // Decomposition has to come before the mark filter: a precomposed "é" is a single letter, and
    // only as "e" plus U+0301 can its accent be dropped.
    const QString decomposed =
        transformed(text, [nfd](const UChar* source, int32_t length, UChar* dest, int32_t capacity, UErrorCode* error) {
            return unorm2_normalize(nfd, source, length, dest, capacity, error);
        });
    QString unmarked;
    unmarked.reserve(decomposed.size());
    forEachScalar(decomposed, [&](char32_t scalar, QStringView units) {
        if (!(U_GET_GC_MASK(UChar32(scalar)) & U_GC_M_MASK)) unmarked.append(units);
    });
    // Full case folding can lengthen the text, as "ß" becomes "ss", so "Straße" and "STRASSE" both
    // end as "strasse".
    return transformed(unmarked, [](const UChar* source, int32_t length, UChar* dest, int32_t capacity, UErrorCode* error) {
        return u_strFoldCase(dest, capacity, source, length, U_FOLD_CASE_DEFAULT, error);
    });
}

// Letters and numbers of any script count; spaces, punctuation and symbols end a term.
bool isWordCharacter(char32_t scalar) { return U_GET_GC_MASK(UChar32(scalar)) & (U_GC_L_MASK | U_GC_N_MASK); }

// Counts user-perceived characters with one reusable break iterator.
class GraphemeCounter {
public:
    GraphemeCounter() {
        UErrorCode status = U_ZERO_ERROR;
        m_iterator.reset(ubrk_open(UBRK_CHARACTER, "en_US_POSIX", nullptr, 0, &status));
        if (U_FAILURE(status)) foldingFailed();
    }
    qsizetype count(const QString& text) {
        UErrorCode status = U_ZERO_ERROR;
        // The iterator refers to the text without copying it, so the string must outlive the loop
        // below. Each boundary after the first closes one character, and an empty text counts 0.
        ubrk_setText(m_iterator.get(), icu(text), int32_t(text.size()), &status);
        if (U_FAILURE(status)) foldingFailed();
        qsizetype count = 0;
        ubrk_first(m_iterator.get());
        while (ubrk_next(m_iterator.get()) != UBRK_DONE) ++count;
        return count;
    }

private:
    struct Close {
        void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
    };
    std::unique_ptr<UBreakIterator, Close> m_iterator;
};

// Splits folded text into its distinct terms in order of first appearance. For example "the cafe,
// the bar at 9" gives "the", "cafe" and "bar": the second "the" is a duplicate, and "at" and "9"
// are too short.
QStringList termsOfFolded(const QString& folded) {
    GraphemeCounter graphemes;
    QSet<QString> seen;
    QStringList terms;
    QString piece;
    const auto keep = [&] {
        // Grapheme clusters never outnumber scalars: short pieces need no iterator.
        if (piece.size() >= kMinimumTermGraphemes && graphemes.count(piece) >= kMinimumTermGraphemes && !seen.contains(piece)) {
            seen.insert(piece);
            terms.append(piece);
        }
        piece.clear();
    };
    forEachScalar(folded, [&](char32_t scalar, QStringView units) {
        if (isWordCharacter(scalar))
            piece.append(units);
        else
            keep();
    });
    // The last term has no separator after it, so it is kept here.
    keep();
    return terms;
}

// Lists each changed note once, in the order the jobs first changed them. Jobs without a receipt
// add nothing.
QStringList touchedNotes(const std::vector<VoiceOrganizationJob>& jobs) {
    QStringList touched;
    QSet<QString> seen;
    for (const VoiceOrganizationJob& job : jobs) {
        if (!job.receipt) continue;
        for (const VoiceChangedNote& change : job.receipt->changes) {
            if (seen.contains(change.noteID)) continue;
            seen.insert(change.noteID);
            touched.append(change.noteID);
        }
    }
    return touched;
}

struct Scored {
    QString noteID;
    qint64 score = 0;
};

} // namespace

QStringList LocalNotesStore::talkNoteTerms(const QString& source) { return termsOfFolded(fold(source)); }

QStringList LocalNotesStore::talkNoteCandidates(const QString& sessionID, const QString& source,
                                                const std::vector<VoiceOrganizationJob>& jobs) {
    Q_UNUSED(sessionID);
    const QStringList terms = talkNoteTerms(source);
    const QStringList touched = touchedNotes(jobs);

    QSet<QString> seen;
    std::vector<Scored> scored;
    QString cursor;
    for (int page = 1;; ++page) {
        const VoiceNoteSearchPage results = searchOrganizationNotes(QString(), cursor, kPageLimit);
        // One oversized note stops the whole search, so candidates are not chosen from a library
        // that was only partly read.
        if (results.oversizedNotesSkipped != 0)
            throw VoiceTalkError::invalid(QStringLiteral(
                "A library note exceeds local Talk's search limit. Open it in Notes before choosing how to organize "
                "this conversation."));
        for (const VoiceNoteSearchResult& result : results.results) {
            // Recorded before any scoring, because a touched note is offered even when it matches
            // no term of the new source.
            seen.insert(result.noteID);
            const QString title = fold(result.title);
            const std::optional<notes::Note> note = get(connection(), result.noteID);
            if (!note || note->deletedAt) continue;
            QStringList bodyAndLabelParts{note->bodyMarkdown};
            bodyAndLabelParts += note->labels;
            // The joining space keeps a term from matching across the end of the body and a label,
            // since terms hold no spaces.
            const QString bodyAndLabels = fold(bodyAndLabelParts.join(QLatin1Char(' ')));
            qint64 score = 0;
            for (const QString& term : terms) {
                // A term counts once per note, at its better place. With the terms "budget" and
                // "march", a note titled "Budget" whose body mentions both scores 4 + 1 = 5.
                // Matching is by substring, so "art" also matches "party".
                if (title.contains(term))
                    score += 4;
                else if (bodyAndLabels.contains(term))
                    score += 1;
            }
            if (score > 0) scored.push_back(Scored{result.noteID, score});
        }
        if (!results.nextCursor) break;
        // Tested after the cursor, so a library that ends exactly on page 100 still succeeds.
        if (page == kMaximumPages)
            throw VoiceTalkError::invalid(QStringLiteral(
                "This library needs a narrower note search before local Talk can organize it. Your conversation is "
                "saved."));
        cursor = *results.nextCursor;
    }

    QStringList candidates;
    for (const QString& id : touched)
        if (seen.contains(id)) candidates.append(id);
    // Counted after the filter above, so touched notes the search no longer lists do not use up
    // the limit.
    if (candidates.size() > kMaximumTouched)
        throw VoiceTalkError::invalid(
            QStringLiteral("This conversation has touched too many notes for local Talk's current context. Start a new session; "
                           "its source and receipts are kept."));

    // Equal scores fall back to the note id, which gives the same order for the same library on
    // every run.
    std::sort(scored.begin(), scored.end(),
              [](const Scored& a, const Scored& b) { return a.score != b.score ? a.score > b.score : a.noteID < b.noteID; });
    const QSet<QString> chosen(candidates.begin(), candidates.end());
    // Only the eight best matches are considered. One that is already in the list as touched still
    // uses its place, so three such notes leave at most five to add.
    for (qsizetype index = 0; index < qsizetype(scored.size()) && index < kMatchedNotes; ++index)
        if (!chosen.contains(scored[index].noteID)) candidates.append(scored[index].noteID);
    return candidates;
}

} // namespace vellora
