#include "NoteFixtures.h"

#include "NotesLib/ChangesPage.h"
#include "NotesLib/LabelMutation.h"
#include "NotesLib/LabelsPage.h"
#include "NotesLib/NoteDeletion.h"
#include "NotesLib/NotesAPIError.h"
#include "NotesLib/NotesExport.h"
#include "NotesLib/NotesPage.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>

using namespace notes;

namespace {

// Every decoder the client applies to what the service sends.
const std::vector<std::pair<const char*, std::function<void(const QByteArray&)>>>& decoders() {
    static const std::vector<std::pair<const char*, std::function<void(const QByteArray&)>>> all = {
        {"JSONValue", [](const QByteArray& json) { JSONValue::fromJson(json); }},
        {"Note", [](const QByteArray& json) { Note::fromJson(json); }},
        {"NotesPage", [](const QByteArray& json) { NotesPage::fromJson(json); }},
        {"ChangesPage", [](const QByteArray& json) { ChangesPage::fromJson(json); }},
        {"NoteDeletion", [](const QByteArray& json) { NoteDeletion::fromJson(json); }},
        {"LabelsPage", [](const QByteArray& json) { LabelsPage::fromJson(json); }},
        {"LabelMutation", [](const QByteArray& json) { LabelMutation::fromJson(json); }},
        {"NotesExport", [](const QByteArray& json) { NotesExport::fromJson(json); }},
        {"currentNote",
         [](const QByteArray& json) {
             // Never throws: a hostile "current" is simply no note.
             NotesAPIError(QStringLiteral("c"), QString(), 409, JSONValue::fromJson("{\"current\":" + json + "}")).currentNote();
         }},
    };
    return all;
}

// Feeds `json` to every decoder (or the first `count`, which cover the
// reader, the page and the nested note): each reads it or throws JSONError.
void feed(const QByteArray& json, std::size_t count = std::numeric_limits<std::size_t>::max()) {
    for (const auto& [name, decode] : decoders()) {
        if (count-- == 0) break;
        try {
            decode(json);
        } catch (const JSONError&) {
        } catch (const std::exception& other) {
            ADD_FAILURE() << name << " threw " << other.what() << " for " << json.left(200).toStdString();
        }
    }
}

QByteArray validPage() {
    QJsonArray notes;
    for (int i = 0; i < 2; ++i) notes.append(notes::test::noteObject(QStringLiteral("n%1").arg(i)));
    return notes::test::text(QJsonObject{{QStringLiteral("data"), notes},
                                         {QStringLiteral("nextCursor"), QStringLiteral("c")},
                                         {QStringLiteral("hasMore"), true},
                                         {QStringLiteral("changes"), QJsonArray()},
                                         {QStringLiteral("cursor"), QStringLiteral("9")}});
}

TEST(HostileJson, handPickedInputsFailCleanly) {
    const QByteArray inputs[] = {
        QByteArray(100000, '['),
        QByteArray(100000, '{'),
        "{\"data\":" + QByteArray(600, '[') + QByteArray(600, ']') + "}",
        "{\"a\":" + QByteArray(5000, '"'),
        QByteArray("{\"revision\":") + QByteArray(10000, '9') + "}",
        "{\"revision\":1e99999999999999999999}",
        "{\"revision\":-0.0000000000000000000000000000e-99999999999}",
        QByteArray("{\"id\":\"\0\"}", 10),
        QByteArray("\xef\xbb\xbf{}"),
        "{\"id\":\"\xff\xfe\"}",
        "{\"id\":\"\\ud83d\"}",
        "{\"data\":[null]}",
        "{\"data\":[1,2,3]}",
        "{\"data\":{\"0\":{}}}",
        "{\"hasMore\":\"true\",\"data\":[]}",
        "{\"data\":[],\"hasMore\":true,\"nextCursor\":7}",
        "{\"changes\":[{\"sequence\":1}],\"cursor\":\"1\",\"hasMore\":false}",
        "[]",
        "null",
        "\"x\"",
        "1",
        "",
        "{",
        "}",
        "{\"\":}",
        "{\"a\" 1}",
        "{\"a\":1 \"b\":2}",
    };
    for (const QByteArray& input : inputs) feed(input);
}

TEST(HostileJson, nestingWithinTheLimitStillReads) {
    EXPECT_NO_THROW(JSONValue::fromJson(QByteArray(500, '[') + QByteArray(500, ']')));
    EXPECT_THROW(JSONValue::fromJson(QByteArray(513, '[') + QByteArray(513, ']')), JSONError);
}

TEST(HostileJson, everyPrefixOfAValidPageFailsCleanly) {
    const QByteArray page = validPage();
    EXPECT_NO_THROW(NotesPage::fromJson(page));
    for (qsizetype length = 0; length < page.size(); ++length) feed(page.left(length), 3);
}

TEST(HostileJson, mutatedPagesFailCleanly) {
    const QByteArray page = validPage();
    const QByteArray significant = "{}[]\",:-+.eE0123456789\\u tfnrl\x80\xc3\xff";
    std::mt19937 random(20261221);
    for (int round = 0; round < 600; ++round) {
        QByteArray mutated = page;
        const int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits; ++e) {
            const auto at = qsizetype(random() % std::uint32_t(mutated.size()));
            switch (random() % 3) {
            case 0:
                mutated[at] = significant[qsizetype(random() % std::uint32_t(significant.size()))];
                break;
            case 1:
                mutated.remove(at, 1 + qsizetype(random() % 8));
                break;
            default:
                mutated.insert(at, significant[qsizetype(random() % std::uint32_t(significant.size()))]);
                break;
            }
        }
        feed(mutated, 3);
    }
}

TEST(HostileJson, everyMemberOfANoteWithEveryWrongKindFailsCleanly) {
    const QJsonValue kinds[] = {QJsonValue::Null, true, 1, 1.5, QStringLiteral("x"), QJsonArray{1}, QJsonObject{}};
    const QJsonObject note = notes::test::noteObject();
    for (auto it = note.begin(); it != note.end(); ++it) {
        for (const QJsonValue& kind : kinds) {
            QJsonObject changed = note;
            changed.insert(it.key(), kind);
            feed(notes::test::text(changed));
            feed(notes::test::text(
                QJsonObject{{QStringLiteral("data"), QJsonArray{changed}}, {QStringLiteral("hasMore"), false}}));
        }
    }
}

} // namespace
