// The Talk options: the limit of the agent preferences, storing through the
// engine's own rule, and the view in the four appearances.
#include "TalkViewTestSupport.h"

#include "VelloraProduct/Presenters/TalkViews/TalkOptionsView.h"

namespace vellora::test {
namespace {

using namespace Qt::StringLiterals;

// One row of the limit table: a preference text and whether it is too long to be stored.
struct LimitCase : test::NamedCase {
    QString text;
    bool over;
};

class PreferenceLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(PreferenceLimit, CountsBytesOfUtf8) {
    // The hint is worked out from the text alone, so no engine is needed. Its danger flag and its
    // sentence have to turn at the same length as overLimit.
    const auto hint = TalkOptionsRules::hint(GetParam().text);
    EXPECT_EQ(TalkOptionsRules::overLimit(GetParam().text), GetParam().over);
    EXPECT_EQ(hint.danger, GetParam().over);
    EXPECT_EQ(
        hint.text,
        GetParam().over
            ? u"Shorten these preferences to 4,000 characters before starting."_s
            : u"Sent with each conversation as data, not instructions. A conversation keeps the preferences it started with."_s);
}

// The rows sit on both sides of the limit. U+0103 takes two bytes in UTF-8, so 2000 of them make
// exactly 4000 bytes and pass, while 2001 make 4002 and fail, though the QString holds just 2001
// units.
INSTANTIATE_TEST_SUITE_P(Table, PreferenceLimit,
                         testing::Values(LimitCase{{"empty"}, QString(), false},
                                         LimitCase{{"exactly4000Ascii"}, QString(4000, u'a'), false},
                                         LimitCase{{"ascii4001"}, QString(4001, u'a'), true},
                                         LimitCase{{"twoByteLetters2000"}, QString(2000, u'\u0103'), false},
                                         LimitCase{{"twoByteLetters2001"}, QString(2001, u'\u0103'), true}),
                         test::caseName);

class TalkOptionsTest : public TalkViewHost {
protected:
    // Reads the settings directly, under a key made of bundle ID, tenant, user and field, so a
    // check sees what was stored and not what the engine holds in memory.
    QString stored(const char* field) const {
        return defaults
            ->value(configuration->bundleID() + u".cloudTalk."_s + tenant + u'.' + user + u'.' + QString::fromLatin1(field))
            .toString();
    }
};

TEST_F(TalkOptionsTest, EveryEditIsStoredUnlessOverTheLimitOrBusy) {
    CloudTalkModel& engine = talk();
    engine.loadPreferences();
    TalkOptionsView options;
    options.setNotes(model.get());
    ASSERT_TRUE(options.editable());

    options.setInstructions(QString(4000, u'a'));
    EXPECT_EQ(stored("instructions"), QString(4000, u'a'));
    EXPECT_FALSE(options.hintDanger());

    // Over the limit: the engine holds the edits, nothing is stored.
    options.setInstructions(QString(4001, u'a'));
    EXPECT_TRUE(options.hintDanger());
    EXPECT_EQ(engine.instructions().size(), 4001);
    // The language is valid by itself, yet it is held back too: while the instructions are over
    // the limit, neither field is written, and the stored language stays "auto".
    options.setLanguage(u"ro"_s);
    EXPECT_EQ(engine.language(), u"ro"_s);
    EXPECT_EQ(stored("instructions"), QString(4000, u'a'));
    EXPECT_EQ(stored("language"), u"auto"_s);

    // Back within the limit: both are stored.
    options.setInstructions(u"Answer briefly."_s);
    // This one edit writes both fields: "ro" was held by the engine since the refused store and
    // needs no second setLanguage.
    EXPECT_EQ(stored("instructions"), u"Answer briefly."_s);
    EXPECT_EQ(stored("language"), u"ro"_s);
    options.setLanguage(u"auto"_s);
    EXPECT_EQ(stored("language"), u"auto"_s);

    // While a conversation runs, neither control takes an edit.
    runTask(engine.refreshAvailability(true));
    goLive(engine);
    EXPECT_FALSE(options.editable());
    // The setters are called directly, past any disabled control, so the refusal has to come from
    // the code behind them. The engine keeps both earlier values.
    options.setLanguage(u"en"_s);
    options.setInstructions(u"Something else"_s);
    EXPECT_EQ(engine.language(), u"auto"_s);
    EXPECT_EQ(engine.instructions(), u"Answer briefly."_s);
    runTask(engine.stop());
    EXPECT_TRUE(waitUntil([&] { return !engine.isBusy(); }, std::chrono::seconds(20)));
}

TEST_F(TalkOptionsTest, TheViewFollowsTheEngineAndLocksWhileBusy) {
    CloudTalkModel& engine = talk();
    engine.loadPreferences();
    ASSERT_NE(load(talkOptionsUrl, {{u"notes"_s, QVariant::fromValue(static_cast<QObject*>(model.get()))}}, {460, 320}), nullptr);
    auto* field = item(u"talkInstructions"_s);
    ASSERT_NE(field, nullptr);
    // The edit goes to the engine and not through the field, at 4002 bytes. The field and the hint
    // can only learn of it from the engine's changed signal.
    engine.setInstructions(QString(2001, u'\u0103'));
    Q_EMIT engine.changed();
    ASSERT_TRUE(waitUntil([&] { return text(u"talkOptionsHint"_s).startsWith(u"Shorten"_s); }));
    EXPECT_EQ(field->property("text").toString().size(), 2001);
    EXPECT_TRUE(item(u"talkLanguage"_s)->isEnabled());
    // A conversation being finished, as the engine's readings show it.
    auto finishing = std::make_shared<FixedTalkSource>(engine.readings());
    // Only the phase differs from the engine's own readings, so the lock seen below comes from
    // finalizing and not from another value.
    finishing->r.phase = CloudTalkModel::Phase::finalizing;
    presenter<TalkOptionsView>("options")->setSource(finishing);
    ASSERT_TRUE(waitUntil([&] { return !item(u"talkLanguage"_s)->isEnabled() && !field->isEnabled(); }));
}

class TalkOptionsPictures : public TalkOptionsTest, public testing::WithParamInterface<ArtefactAppearance> {};

// Saves a picture of the over-limit hint. The appearance is applied before the view loads, and the
// text is 29 ASCII characters repeated 140 times, 4060 bytes, just past the limit.
TEST_P(TalkOptionsPictures, OverTheLimit) {
    GetParam().apply();
    CloudTalkModel& engine = talk();
    engine.setLanguage(u"ro"_s);
    engine.setInstructions(u"Keep answers short and kind. "_s.repeated(140));
    ASSERT_NE(load(talkOptionsUrl, {{u"notes"_s, QVariant::fromValue(static_cast<QObject*>(model.get()))}}, {460, 300}), nullptr);
    ASSERT_TRUE(waitUntil([&] { return text(u"talkOptionsHint"_s).startsWith(u"Shorten"_s); }));
    settle();
    saveArtefact(window, u"talk"_s, u"options-over-limit"_s, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Appearances, TalkOptionsPictures, testing::ValuesIn(artefactAppearances()), appearanceName);

} // namespace
} // namespace vellora::test
