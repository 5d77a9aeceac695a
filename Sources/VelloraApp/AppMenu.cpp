/*
 * Holds the application's menus as plain data, hands them to the menu bar as variant maps, and
 * carries out the item that comes back as a menu and row number. An item's target picks its route:
 * a closure from the owner, a method found along the responder chain from the focused item to the
 * window responder, or an action of this class on the notes model. Validation and execution of
 * chain items share one lookup, so both judge by the same responder. Changes in the model, the
 * focus or the window are gathered by revalidate() into one menusChanged per event loop turn.
 * Chain items find nothing to act on until a key window or a window responder is set.
 */
#include "VelloraApp/AppMenu.h"

#include "VelloraPlatform/BuildInfo.h"
#include "VelloraPlatform/NotificationCenter.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Presenters/Window/NewNoteToEdit.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"

#include <QGuiApplication>
#include <QMetaMethod>
#include <QQuickItem>
#include <QTimer>
#include <QUrl>

namespace vellora {
namespace {

using Item = AppMenu::Item;
using Target = AppMenu::Target;

// The target stays at Item's default, and these items rely on that being the menu object: their
// action names are the ones performOnMenuObject compares.
Item command(QString title, QString shortcut, QString action, int tag = 0) {
    Item item;
    item.title = std::move(title);
    item.shortcut = std::move(shortcut);
    item.action = std::move(action);
    item.tag = tag;
    return item;
}

// The action is not bound to an object here; responderFor looks for one each time the item is
// validated or triggered.
Item chain(QString title, QString shortcut, QString action, int tag = 0) {
    Item item = command(std::move(title), std::move(shortcut), std::move(action), tag);
    item.target = Target::responderChain;
    return item;
}

// A blank item stands for a dividing line: validate reports it as disabled and trigger ignores it.
Item separator() { return {}; }

// The method a responder offers for a chain action: "undo:" → "undo()",
// "performFindPanelAction:" → "performFindPanelAction(int)" (the tag).
QByteArray signatureFor(const QString& action) {
    QString name = action;
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    // This is the one action that takes an argument. performOnChain tests for the same name, so
    // another action with a tag needs a change in both places.
    const bool takesTag = name == QLatin1String("performFindPanelAction");
    return (name + (takesTag ? QStringLiteral("(int)") : QStringLiteral("()"))).toLatin1();
}

// The bare name serves where a signature does not fit: invokeMethod takes it without parentheses,
// and responderCanPerform compares it.
QString methodName(const QString& action) {
    QString name = action;
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    return name;
}

// Works on the meta-object, so only signals, slots and invokable methods count, inherited ones
// included. A null object answers nothing, which lets callers pass unset pointers.
bool answers(const QObject* object, const QByteArray& signature) {
    if (!object) return false;
    const QMetaObject* meta = object->metaObject();
    if (meta->indexOfMethod(signature.constData()) >= 0) return true;
    // QML functions take and return variants.
    if (!signature.contains("(int)")) return false;
    // For example, "performFindPanelAction(int)" is looked up a second time as
    // "performFindPanelAction(QVariant)".
    const QByteArray variantForm = QByteArray(signature).replace("(int)", "(QVariant)");
    return meta->indexOfMethod(variantForm.constData()) >= 0;
}

// The first item called `name` that is on screen, in the item tree under
// `root` (pages that are not shown keep their items).
QQuickItem* shownItemNamed(QQuickItem* root, const QString& name) {
    // A hidden item ends the search of its whole branch, so a page out of view cannot supply a
    // match even when its items carry the name.
    if (!root || !root->isVisible()) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = shownItemNamed(child, name)) return found;
    return nullptr;
}

} // namespace

// The model may be null: nothing is watched then, and the guards refuse the account and navigation
// actions. The menus stay empty until install().
AppMenu::AppMenu(NotesModel* model, QString name, QObject* parent) : QObject(parent), m_model(model), m_name(std::move(name)) {
    watchModel();
}

AppMenu::~AppMenu() = default;

// Built once and kept, because a row's position doubles as the tag of its "go:" item: install()
// hands the position out and go() uses it as an index later.
const std::vector<GoMenu::Item>& AppMenu::sections() {
    static const std::vector<GoMenu::Item> rows = GoMenu::items();
    return rows;
}

// Replaces the whole menu tree. The kept states are addressed by the position of menu and row, so
// they have to go before m_menus changes shape.
void AppMenu::install(std::vector<Item> appItems, std::vector<Item> helpItems) {
    // States kept for the menus being replaced name other items.
    m_statesWhileTelling.reset();
    // Whatever target the caller left, these items run their own closure; with the menu object as
    // target their action names would match nothing in performOnMenuObject.
    for (Item& item : appItems) item.target = Target::owner;
    for (Item& item : helpItems) item.target = Target::owner;
    m_menus.clear();

    // The application menu. Services and the Hide items have no form on
    // this desktop; About comes with its window.
    Menu application{m_name, {}};
    for (Item& item : appItems) application.items.push_back(std::move(item));
    // Without items from the owner the menu starts directly at Settings, with no line above it.
    if (!application.items.empty()) application.items.push_back(separator());
    application.items.push_back(command(QStringLiteral("Settings…"), QStringLiteral("Ctrl+,"), QStringLiteral("showSettings")));
    application.items.push_back(command(QStringLiteral("Plans…"), {}, QStringLiteral("showPlans")));
    application.items.push_back(command(QStringLiteral("Sign In…"), {}, QStringLiteral("signInOrOut")));
    application.items.push_back(separator());
    // Quit is enabled only while something on the chain offers terminate(); AppDelegate installs a
    // window responder for the window commands.
    application.items.push_back(chain(QStringLiteral("Quit ") + m_name, QStringLiteral("Ctrl+Q"), QStringLiteral("terminate:")));
    m_menus.push_back(std::move(application));

    // New Session is a "go:" item with tag 0, so it opens the first row of sections(), the same
    // one the Go menu lists first.
    m_menus.push_back(
        {QStringLiteral("File"),
         {command(QStringLiteral("New Note"), QStringLiteral("Ctrl+N"), QStringLiteral("newNote")),
          command(QStringLiteral("New Session"), QStringLiteral("Ctrl+Shift+N"), QStringLiteral("go:"), 0),
          command(QStringLiteral("Start Talk"), QStringLiteral("Ctrl+Shift+T"), QStringLiteral("startTalk")), separator(),
          chain(QStringLiteral("Close Window"), QStringLiteral("Ctrl+W"), QStringLiteral("performClose:"))}});

    // Find… is a command rather than a chain item because it has a fallback: with no find bar in
    // focus it moves to the library's search field. The tags 2 and 3 travel as the argument of
    // performFindPanelAction; find() itself sends 1.
    m_menus.push_back(
        {QStringLiteral("Edit"),
         {chain(QStringLiteral("Undo"), QStringLiteral("Ctrl+Z"), QStringLiteral("undo:")),
          chain(QStringLiteral("Redo"), QStringLiteral("Ctrl+Shift+Z"), QStringLiteral("redo:")), separator(),
          chain(QStringLiteral("Cut"), QStringLiteral("Ctrl+X"), QStringLiteral("cut:")),
          chain(QStringLiteral("Copy"), QStringLiteral("Ctrl+C"), QStringLiteral("copy:")),
          chain(QStringLiteral("Paste"), QStringLiteral("Ctrl+V"), QStringLiteral("paste:")),
          chain(QStringLiteral("Select All"), QStringLiteral("Ctrl+A"), QStringLiteral("selectAll:")), separator(),
          command(QStringLiteral("Find…"), QStringLiteral("Ctrl+F"), QStringLiteral("find:")),
          chain(QStringLiteral("Find Next"), QStringLiteral("Ctrl+G"), QStringLiteral("performFindPanelAction:"), 2),
          chain(QStringLiteral("Find Previous"), QStringLiteral("Ctrl+Shift+G"), QStringLiteral("performFindPanelAction:"), 3)}});

    m_menus.push_back({QStringLiteral("View"),
                       {chain(QStringLiteral("Toggle Sidebar"), QStringLiteral("F9"), QStringLiteral("toggleSidebar:")),
                        chain(QStringLiteral("Enter Full Screen"), QStringLiteral("F11"), QStringLiteral("toggleFullScreen:"))}});

    Menu goMenu{QStringLiteral("Go"), {}};
    // The row number becomes the tag, so the third section gets tag 2 and go(2) opens it.
    for (std::size_t row = 0; row < sections().size(); ++row)
        goMenu.items.push_back(
            command(sections()[row].title, QStringLiteral("Ctrl+") + sections()[row].key, QStringLiteral("go:"), int(row)));
    m_menus.push_back(std::move(goMenu));

    m_menus.push_back({QStringLiteral("Window"),
                       {chain(QStringLiteral("Minimize"), QStringLiteral("Ctrl+M"), QStringLiteral("performMiniaturize:")),
                        chain(QStringLiteral("Maximize"), {}, QStringLiteral("performZoom:"))}});

    Menu help{QStringLiteral("Help"), {}};
    help.items.push_back(command(QStringLiteral("Welcome to ") + m_name, {}, QStringLiteral("showWelcome")));
    help.items.push_back(separator());
    // The closing separator is added only if the owner gave items; otherwise two lines would stand
    // in a row above the website item.
    const bool hadHelpItems = !helpItems.empty();
    for (Item& item : helpItems) help.items.push_back(std::move(item));
    if (hadHelpItems) help.items.push_back(separator());
    help.items.push_back(command(m_name + QStringLiteral(" Website"), {}, QStringLiteral("openWebsite")));
    m_menus.push_back(std::move(help));

    // Told at once instead of through revalidate(), since the rows themselves have changed and not
    // just their states.
    Q_EMIT menusChanged();
}

// Chain items start their search in this window. Null is accepted and leaves just the window
// responder to answer.
void AppMenu::setKeyWindow(QQuickWindow* window) {
    if (m_keyWindow == window) return;
    // The wildcard form drops all connections from the old window to this menu together, including
    // the one made by property name below.
    if (m_keyWindow) disconnect(m_keyWindow, nullptr, this, nullptr);
    m_keyWindow = window;
    // The responder chain starts at the focused item: the edit items follow it.
    if (window) connect(window, &QQuickWindow::activeFocusItemChanged, this, &AppMenu::revalidate);
    // The window answers its commands only while it shows, and says when
    // its own (the sidebar's toggle) can run.
    if (window) {
        // responderFor passes over a hidden window, so showing or hiding it can change which
        // object answers.
        connect(window, &QWindow::visibleChanged, this, &AppMenu::revalidate);
        const QMetaObject* meta = window->metaObject();
        // QQuickWindow has no such property; the window's own QML type may declare it. A window
        // without it is accepted and simply not followed for this.
        const int index = meta->indexOfProperty("canToggleSidebar");
        if (index >= 0 && meta->property(index).hasNotifySignal())
            connect(window, meta->property(index).notifySignal(), this,
                    metaObject()->method(metaObject()->indexOfMethod("revalidate()")));
    }
    revalidate();
}

// The responder stays owned by the caller. AppDelegate destroys the menu before it.
void AppMenu::setWindowResponder(QObject* responder) {
    m_windowResponder = responder;
    revalidate();
}

void AppMenu::watchModel() {
    if (!m_model) return;
    // Validation reads the published flags of the model and of the parts
    // that tell the account's and the window's changes: any change of one
    // may change an item.
    // revalidate() is invokable, not a slot: look it up as a method.
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfMethod("revalidate()"));
    for (QObject* published : std::initializer_list<QObject*>{m_model, &m_model->account(), &m_model->navigation()}) {
        const QMetaObject* meta = published->metaObject();
        // Starting at propertyOffset() leaves out inherited properties such as objectName and
        // follows just those the object's own class declares.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            // Properties that share a notify signal connect it more than once; revalidate() folds
            // the repeated calls into one.
            if (property.hasNotifySignal()) connect(published, property.notifySignal(), this, slot);
        }
    }
}

void AppMenu::revalidate() {
    // Many flags change together; the bar is told once per turn.
    if (m_revalidateQueued) return;
    // If five flags change in one go, the first call queues the timer and the other four return
    // early. The timer is bound to this object, so it does not fire after the menu is destroyed.
    m_revalidateQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the signal goes out, so that a change made by a receiver queues another
        // round instead of being lost.
        m_revalidateQueued = false;
        // While receivers run, itemState keeps each answer it works out, so reading an item's
        // title and enabled state separately validates it once.
        m_statesWhileTelling.emplace();
        // One empty slot per row, in the shape of m_menus: itemState checks its bounds against
        // m_menus and then indexes this without a further check.
        for (const Menu& menu : m_menus) m_statesWhileTelling->emplace_back(menu.items.size());
        Q_EMIT menusChanged();
        // Reads outside the signal must be worked out afresh, as focus and flags can change at any
        // time.
        m_statesWhileTelling.reset();
    });
}

// False without a model, so a caller that has passed this check may dereference m_model.
bool AppMenu::accountActionsAllowed() const { return m_model && !m_model->deletionInFlight() && !m_model->switchingWorkspace(); }

// A local library needs no session; otherwise there must be one. This is the check before actions
// that open or create something in the library.
bool AppMenu::actionGuard() const { return accountActionsAllowed() && (m_model->isLocal() || m_model->session().has_value()); }

// Only the account item changes its wording; without a model it offers signing in.
QString AppMenu::currentTitle(const Item& item) const {
    if (item.target == Target::menuObject && item.action == QLatin1String("signInOrOut"))
        return m_model && m_model->signedIn() ? QStringLiteral("Sign Out") : QStringLiteral("Sign In…");
    return item.title;
}

bool AppMenu::validate(const Item& item) const {
    if (item.isSeparator()) return false;
    switch (item.target) {
    case Target::owner:
        // An owner item with no isEnabled function counts as enabled, as Export Diagnostics does;
        // Check for Updates supplies one.
        return !item.isEnabled || item.isEnabled();
    case Target::responderChain:
        return responderFor(item.action, item.tag) != nullptr;
    case Target::menuObject:
        // The other commands stay enabled and check their guard when they run, so choosing one at
        // a moment it is refused does nothing.
        if (item.action != QLatin1String("signInOrOut")) return true;
        return m_model && (m_model->isLocal() || m_model->session()) && !m_model->deletionInFlight()
               && !m_model->switchingWorkspace() && !m_model->busy();
    }
    return false;
}

// Separators are listed too, so a row's index equals its position in m_menus. Close Window, for
// instance, is menu 1, index 4: three commands and a line come before it.
QVariantList AppMenu::menus() const {
    QVariantList out;
    for (std::size_t m = 0; m < m_menus.size(); ++m) {
        QVariantList items;
        for (std::size_t i = 0; i < m_menus[m].items.size(); ++i) {
            const Item& item = m_menus[m].items[i];
            items.append(QVariantMap{{QStringLiteral("title"), currentTitle(item)},
                                     {QStringLiteral("shortcut"), item.shortcut},
                                     {QStringLiteral("separator"), item.isSeparator()},
                                     {QStringLiteral("enabled"), validate(item)},
                                     {QStringLiteral("menu"), int(m)},
                                     {QStringLiteral("index"), int(i)}});
        }
        out.append(QVariantMap{{QStringLiteral("title"), m_menus[m].title}, {QStringLiteral("items"), items}});
    }
    return out;
}

// Gives the changing part of one row, without rebuilding the whole list. Numbers that no longer
// fit the installed menus yield an empty map.
QVariantMap AppMenu::itemState(int menu, int index) const {
    if (menu < 0 || std::size_t(menu) >= m_menus.size()) return {};
    const std::vector<Item>& items = m_menus[std::size_t(menu)].items;
    if (index < 0 || std::size_t(index) >= items.size()) return {};
    const Item& item = items[std::size_t(index)];
    const auto state = [&] {
        return QVariantMap{{QStringLiteral("title"), currentTitle(item)}, {QStringLiteral("enabled"), validate(item)}};
    };
    if (!m_statesWhileTelling) return state();
    // A reference into the kept states, so the answer filled in below is found by the next read
    // during the same signal.
    std::optional<QVariantMap>& kept = (*m_statesWhileTelling)[std::size_t(menu)][std::size_t(index)];
    if (!kept) kept = state();
    return *kept;
}

void AppMenu::trigger(int menu, int index) {
    if (menu < 0 || std::size_t(menu) >= m_menus.size()) return;
    const std::vector<Item>& items = m_menus[std::size_t(menu)].items;
    if (index < 0 || std::size_t(index) >= items.size()) return;
    // Copied, because the action may install new menus and so destroy the stored item while it is
    // still running.
    const Item item = items[std::size_t(index)];
    if (item.isSeparator()) return;
    switch (item.target) {
    case Target::owner:
        // Checked again here, since the state last shown may be older than the click or shortcut.
        if (validate(item) && item.perform) item.perform();
        return;
    case Target::responderChain:
        performOnChain(item);
        return;
    case Target::menuObject:
        performOnMenuObject(item);
        return;
    }
}

// The names must match those given in install(); an unknown one falls through without effect.
void AppMenu::performOnMenuObject(const Item& item) {
    const QString& action = item.action;
    if (action == QLatin1String("showSettings"))
        showSettings();
    else if (action == QLatin1String("showPlans"))
        showPlans();
    else if (action == QLatin1String("signInOrOut"))
        signInOrOut();
    else if (action == QLatin1String("newNote"))
        newNote();
    else if (action == QLatin1String("startTalk"))
        startTalk();
    else if (action == QLatin1String("showWelcome"))
        showWelcome();
    else if (action == QLatin1String("openWebsite"))
        openWebsite();
    else if (action == QLatin1String("go:"))
        go(item.tag);
    else if (action == QLatin1String("find:"))
        find();
}

// Searches from the focused item up through its visual parents, then the window, then the window
// responder. The tag is not used in the choice, so Find Next and Find Previous get the same
// responder.
QObject* AppMenu::responderFor(const QString& action, int) const {
    const QByteArray signature = signatureFor(action);
    const QString method = methodName(action);
    if (m_keyWindow && m_keyWindow->isVisible()) {
        for (QQuickItem* item = m_keyWindow->activeFocusItem(); item; item = item->parentItem()) {
            if (!answers(item, signature)) continue;
            // The nearest item that offers the method decides. If it cannot act now, the search
            // ends: a focused field with nothing to undo must not pass Undo on to an item around
            // it.
            if (!responderCanPerform(item, method)) return nullptr;
            // A text item whose edits go through another object (a long
            // note's view holds only part of it) names that object; the
            // item's own state still says what can be done.
            QObject* delegate = item->property("editResponder").value<QObject*>();
            // An item without the property gives a null delegate, which answers nothing, so the
            // item itself is used.
            return answers(delegate, signature) ? delegate : item;
        }
        if (answers(m_keyWindow, signature)) return responderCanPerform(m_keyWindow, method) ? m_keyWindow : nullptr;
    }
    // Reached also when the key window is hidden or unset, and taken without asking whether it can
    // act at this moment.
    if (answers(m_windowResponder, signature)) return m_windowResponder;
    return nullptr;
}

bool AppMenu::responderCanPerform(QObject* responder, const QString& method) const {
    // Text items say whether an edit can be done now.
    auto flag = [responder](const char* property) {
        const QVariant value = responder->property(property);
        // A responder that lacks the property is taken to be able; only an explicit false disables
        // the item.
        return !value.isValid() || value.toBool();
    };
    if (method == QLatin1String("toggleSidebar")) return flag("canToggleSidebar");
    if (method == QLatin1String("undo")) return flag("canUndo");
    if (method == QLatin1String("redo")) return flag("canRedo");
    if (method == QLatin1String("paste")) return flag("canPaste");
    if (method == QLatin1String("cut") || method == QLatin1String("copy")) {
        // Cut and Copy depend on there being selected text. A responder without a selectedText
        // property is not held back.
        const QVariant selected = responder->property("selectedText");
        return !selected.isValid() || !selected.toString().isEmpty();
    }
    return true;
}

void AppMenu::performOnChain(const Item& item) {
    // Looked up anew rather than remembered from validation, because the focus may have moved
    // since.
    QObject* responder = responderFor(item.action, item.tag);
    if (!responder) return;
    const QByteArray name = methodName(item.action).toLatin1();
    if (name == "performFindPanelAction") {
        // The first call fails when the method is a QML function taking a variant, and the second
        // form then reaches it.
        if (!QMetaObject::invokeMethod(responder, name.constData(), Q_ARG(int, item.tag)))
            QMetaObject::invokeMethod(responder, name.constData(), Q_ARG(QVariant, QVariant(item.tag)));
        return;
    }
    QMetaObject::invokeMethod(responder, name.constData());
}

void AppMenu::revealLibrary() {
    // Posted before the callers navigate or send their own command. A full layout needs no such
    // request.
    if (m_model && !m_model->navigation().windowLayout().isFull())
        NotificationCenter::defaultCenter().post(NotesWindowCommand::showMainWindow);
}

void AppMenu::showSettings() {
    if (!actionGuard()) return;
    revealLibrary();
    m_model->navigation().show(QStringLiteral("settings"), {.sessionDetail = false});
}

void AppMenu::showPlans() {
    if (!actionGuard()) return;
    revealLibrary();
    NotificationCenter::defaultCenter().post(NotesWindowCommand::showPlans);
}

void AppMenu::startTalk() {
    if (!actionGuard()) return;
    revealLibrary();
    NotificationCenter::defaultCenter().post(NotesWindowCommand::startTalk);
}

void AppMenu::newNote() {
    if (!actionGuard()) return;
    revealLibrary();
    // Its result shows in the model; the task runs on by itself.
    (void)newNoteToEdit(m_model.data());
}

void AppMenu::go(int tag) {
    if (!actionGuard()) return;
    // Guards the index below against a tag outside the section rows.
    if (tag < 0 || std::size_t(tag) >= sections().size()) return;
    revealLibrary();
    m_model->navigation().show(sections()[std::size_t(tag)].section);
}

void AppMenu::signInOrOut() {
    // The looser guard is deliberate in effect: signing in has to work for someone who has no
    // session yet, which actionGuard would refuse.
    if (!accountActionsAllowed()) return;
    if (m_model->signedIn()) {
        // The pointer is a parameter, not a capture: parameters are kept in the coroutine's frame,
        // while captures would end with the temporary lambda. The QPointer is tested in case the
        // model is already gone.
        [](QPointer<NotesModel> model) -> QCoro::Task<> {
            if (model) co_await model->signOut();
        }(m_model);
        return;
    }
    revealLibrary();
    NotificationCenter::defaultCenter().post(NotesWindowCommand::showSignIn);
}

void AppMenu::showWelcome() {
    if (!accountActionsAllowed()) return;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // The first minimized window found is restored and the search stops. revealLibrary posts
        // nothing for a full layout, so it could not be relied on for this.
        if (window->visibility() == QWindow::Minimized) {
            window->showNormal();
            break;
        }
    }
    revealLibrary();
    NotificationCenter::defaultCenter().post(NotesWindowCommand::showOnboarding);
}

void AppMenu::openWebsite() {
    const QUrl address(QString::fromLatin1(build::websiteAddress), QUrl::StrictMode);
    // Only a well-formed https address is passed on; for anything else the item does nothing.
    // Opening it is left to whoever receives the signal.
    if (!address.isValid() || address.scheme() != QLatin1String("https")) return;
    Q_EMIT websiteRequested(address);
}

void AppMenu::find() {
    // A focused text view with a find bar shows it; nothing else changes.
    if (m_keyWindow) {
        // Walks the focused item and its parents only; unlike responderFor it leaves out the
        // window and the window responder, so those cannot keep the library search from opening.
        for (QQuickItem* item = m_keyWindow->activeFocusItem(); item; item = item->parentItem()) {
            if (answers(item, signatureFor(QStringLiteral("performFindPanelAction:")))) {
                if (!QMetaObject::invokeMethod(item, "performFindPanelAction", Q_ARG(int, 1)))
                    QMetaObject::invokeMethod(item, "performFindPanelAction", Q_ARG(QVariant, QVariant(1)));
                return;
            }
        }
    }
    if (!actionGuard()) return;
    revealLibrary();
    const QString section = m_model->navigation().section();
    // An open selection leads back to the notes list whatever the section. With none, "notes",
    // "trash" and sections such as "label:work" stay where they are, while "capture" switches to
    // "notes".
    if (m_model->navigation().selection()) {
        m_model->navigation().show(QStringLiteral("notes"), {.sessionDetail = false});
    } else if (section != QLatin1String("notes") && section != QLatin1String("trash")
               && !section.startsWith(QLatin1String("label:"))) {
        m_model->navigation().show(QStringLiteral("notes"), {.sessionDetail = false});
    }
    // The page may change first; the shown list's search field then takes
    // focus.
    QTimer::singleShot(150, this, [this] {
        // The key window may have been cleared during the delay. If no visible search field is
        // found, the focus stays as it is.
        if (!m_keyWindow) return;
        if (QQuickItem* field = shownItemNamed(m_keyWindow->contentItem(), QStringLiteral("librarySearch")))
            field->forceActiveFocus(Qt::ShortcutFocusReason);
    });
}

} // namespace vellora
