// Normalisation of conversation text against one pass of the character break
// iterator over the same text, measured in the same run: normalisation should
// stay within about three times the bare walk over grapheme clusters.
#include "VelloraProduct/Models/Talk/TalkTranscriptText.h"

#include "SameRun.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <unicode/ubrk.h>

// About 1 MiB (in UTF-8) of mixed scripts, spaces and breaks of every kind.
static const QString& mixedText() {
    static const QString text = [] {
        const QString piece = QStringLiteral("  Hello   world,\tcaf\u00E9 e\u0301t\u00E9 \u00A0 \u4F60\u597D\u4E16\u754C\r\n"
                                             "\u041F\u0440\u0438\u0432\u0435\u0442  \u0645\u0631\u062D\u0628\u0627 "
                                             "\U0001F469\u200D\U0001F4BB\n\n\n  indented \u2028next\u0085line \u200B ");
        QString result;
        while (result.toUtf8().size() < 1'048'576) result += piece.repeated(256);
        return result;
    }();
    return text;
}

static void normalized(benchmark::State& state) {
    const QString& text = mixedText();
    for (auto _ : state) benchmark::DoNotOptimize(vellora::TalkTranscriptText::normalized(text));
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
BENCHMARK(normalized)->Unit(benchmark::kMillisecond);

// The grapheme clusters of `text`, walked with ICU's break iterator.
class CharacterBreaks {
public:
    explicit CharacterBreaks(const QString& text) {
        UErrorCode status = U_ZERO_ERROR;
        m_iterator = ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), &status);
    }
    ~CharacterBreaks() { ubrk_close(m_iterator); }
    CharacterBreaks(const CharacterBreaks&) = delete;
    CharacterBreaks& operator=(const CharacterBreaks&) = delete;
    int32_t walk() {
        int32_t clusters = 0;
        for (int32_t at = ubrk_first(m_iterator); at != UBRK_DONE; at = ubrk_next(m_iterator)) ++clusters;
        return clusters;
    }

private:
    UBreakIterator* m_iterator = nullptr;
};

static void characterBreakPass(benchmark::State& state) {
    const QString& text = mixedText();
    CharacterBreaks breaks(text);
    for (auto _ : state) benchmark::DoNotOptimize(breaks.walk());
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
BENCHMARK(characterBreakPass)->Unit(benchmark::kMillisecond);

static void normalizedAgainstCharacterBreaks(benchmark::State& state) {
    const QString& text = mixedText();
    CharacterBreaks breaks(text);
    bench::alternate(
        state, 1, [&] { benchmark::DoNotOptimize(vellora::TalkTranscriptText::normalized(text)); },
        [&] { benchmark::DoNotOptimize(breaks.walk()); }, 3);
}
BENCHMARK(normalizedAgainstCharacterBreaks)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
