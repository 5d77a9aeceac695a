/*
 * Checks that a change to the notes model or the window view is announced by the notify signals of
 * the properties it moves, and that named unrelated properties stay silent. A watch records the
 * values and attaches signal spies once the view is set up; the case then makes its change, and
 * the watch is asked which properties changed silently and which sent their signal. Anything done
 * before the watch exists is therefore not counted.
 */
#include "WindowTestSupport.h"

#include "TestCases.h"

#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Presenters/Window/NotesWindowView.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <functional>
#include <memory>
#include <set>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// Every notifying property of an object and of the parts it hands to its
// readers (named "<part>.<property>"), with its value and a spy on its
// signal, taken when the watch is made.
class PropertyWatch {
public:
    // The objects are kept by pointer, so they must outlive the watch. The main object's
    // properties keep their bare names, while those of a part get its prefix, as in "chip.face";
    // the untouched sets must use the same spelling.
    PropertyWatch(QObject& object, std::initializer_list<std::pair<const char*, QObject*>> parts) {
        watch(object, {});
        for (const auto& [name, part] : parts) watch(*part, std::string(name) + '.');
    }

    // The properties whose value is not what it was, though no signal said so.
    std::set<std::string> unannounced() const {
        std::set<std::string> names;
        for (const auto& watched : m_watched)
            if (watched.property.read(watched.object) != watched.before && watched.spy->isEmpty()) names.insert(watched.name);
        return names;
    }
    // The properties whose signal was sent.
    std::set<std::string> announced() const {
        // Values are not compared here: a signal sent without any change counts too, since it
        // makes readers evaluate the property again.
        std::set<std::string> names;
        for (const auto& watched : m_watched)
            if (!watched.spy->isEmpty()) names.insert(watched.name);
        return names;
    }

private:
    void watch(QObject& object, const std::string& prefix) {
        const QMetaObject* meta = object.metaObject();
        // Starting at QObject's own property count skips objectName but keeps whatever classes
        // between QObject and the object's type declare.
        for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            // Without a notify signal there is nothing to spy on, so a change of such a property
            // is not reported.
            if (!property.hasNotifySignal()) continue;
            // QSignalSpy expects the text the SIGNAL() macro produces, which is the signature with
            // a code digit in front, for instance "2changed()".
            const QByteArray signal = QByteArray::number(QSIGNAL_CODE) + property.notifySignal().methodSignature();
            // The value is read before the spy is attached, so a signal sent by that read is not
            // counted. Properties that share one signal each get a spy of their own and are all
            // announced together.
            m_watched.push_back({&object, prefix + property.name(), property, property.read(&object),
                                 std::make_unique<QSignalSpy>(&object, signal.constData())});
        }
    }

    struct Watched {
        QObject* object;
        std::string name;
        QMetaProperty property;
        QVariant before;
        // Held by pointer because a spy can't be copied or moved, while the entries have to move
        // when the vector grows.
        std::unique_ptr<QSignalSpy> spy;
    };
    std::vector<Watched> m_watched;
};

struct Change : NamedCase {
    std::function<void(NotesModel&, NotesWindowView&)> make;
    // Properties the change has nothing to do with: none of them is read again.
    std::set<std::string> untouched;
};

// NotesFixture is already a test class, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class WindowViewNotify : public NotesFixture, public ::testing::WithParamInterface<Change> {};

// A change reaches the properties it moves, each through its own signal,
// and no property it leaves alone.
TEST_P(WindowViewNotify, AChangeAnnouncesWhatItMovesAndNothingElse) {
    NotesModel& notes = localModel();
    notes.setLabels({{u"Work"_s, 1}, {u"Ideas"_s, 1}});
    NotesWindowView view(notes);
    // Comes after the labels and the view are set up, so that their signals don't count as part of
    // the change.
    const PropertyWatch watch(view, {{"sidebar", view.sidebar()}, {"chip", view.chip()}});

    // No event loop runs between the change and the checks, so a signal put off to a later turn
    // would count as missing.
    GetParam().make(notes, view);

    EXPECT_EQ(watch.unannounced(), std::set<std::string>{});
    // Only names in the untouched set can fail here. A property that is neither listed nor moved
    // may be announced without failing the case.
    std::set<std::string> reread;
    for (const auto& name : watch.announced())
        if (GetParam().untouched.count(name)) reread.insert(name);
    EXPECT_EQ(reread, std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowViewNotify,
    ::testing::Values(
        Change{{"section"},
               [](NotesModel& notes, NotesWindowView&) { notes.navigation().setSection(u"trash"_s); },
               {"compact", "compactKind", "inputBlocked", "sidebar.settingsRows", "labelBusy", "sidebar.showAllTitle", "landing",
                "conflict", "talkPanelWidth", "detailWidth", "labelName"}},
        Change{{"compactLayout"},
               [](NotesModel& notes, NotesWindowView&) {
                   notes.navigation().setWindowLayout(WindowLayout::compactFor(CaptureKind::talk));
               },
               {"section", "destinations", "sidebar.labelRows", "sidebar.recentRows", "detailPage", "pageTitle", "landing",
                "account", "sidebar.settingsRows", "toast"}},
        Change{
            {"labels"},
            [](NotesModel& notes, NotesWindowView&) {
                // Replaces the two starting labels with six. The label rows are expected to move,
                // so sidebar.labelRows is left out of the untouched set.
                notes.setLabels(
                    {{u"Work"_s, 1}, {u"Ideas"_s, 1}, {u"Family"_s, 1}, {u"Reading"_s, 1}, {u"Travel"_s, 1}, {u"Health"_s, 1}});
            },
            {"section", "detailPage", "pageTitle", "chip.face", "account", "landing", "compact", "toast"}},
        Change{{"talkPanelShown"},
               [](NotesModel& notes, NotesWindowView&) { notes.navigation().setTalkWorkspaceVisible(true); },
               {"section", "destinations", "sidebar.recentRows", "detailPage", "account", "chip.face", "landing"}},
        Change{{"labelNameTyped"},
               [](NotesModel&, NotesWindowView& view) {
                   // Renames one of the labels set up by the test. Signals from both calls add up,
                   // and the label rows must stay silent while the new name is only being typed.
                   view.beginRename(u"Work"_s);
                   view.setLabelName(u"Office"_s);
               },
               {"section", "destinations", "sidebar.labelRows", "sidebar.recentRows", "detailPage", "chip.face", "account",
                "landing", "toast"}},
        Change{{"detailWidth"},
               [](NotesModel&, NotesWindowView& view) { view.setDetailWidth(520); },
               {"section", "destinations", "sidebar.labelRows", "detailPage", "chip.face", "account", "presentsSheet"}},
        Change{{"plansSheet"},
               [](NotesModel&, NotesWindowView& view) { view.setShowingPlans(true); },
               {"section", "destinations", "detailPage", "chip.face", "account", "toast", "showingSignIn"}}),
    caseName);

} // namespace
