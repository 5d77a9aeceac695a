#pragma once

#include "VelloraProduct/Presenters/Window/GoMenu.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

namespace vellora {

class NotesModel;

// The main menu bar: its menus and items, their validation and the actions
// aimed at the notes model. A QML MenuBar (AppMenuBar.qml) shows `menus`
// and calls trigger(); nothing else of the bar lives in QML.
//
// Items are aimed at the menu object (the model's commands), at an owner's
// callback (the items the application delegate hands in), or at the
// responder chain: the window's focused item, its parents, then the
// window's own responder (close, minimise, zoom, full screen). A
// responder-chain item is enabled only when some object on the chain
// answers its action (and, for editing, can do it now). Main thread only.
class AppMenu : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList menus READ menus NOTIFY menusChanged)
public:
    enum class Target { menuObject, responderChain, owner };

    struct Item {
        // Empty: a separator.
        QString title;
        // A portable key sequence ("Ctrl+Shift+N", "F9"), or empty.
        QString shortcut;
        // The action's name: "showSettings", "go:", "undo:" (a responder
        // chain action names the method its responder offers, "undo").
        QString action;
        Target target = Target::menuObject;
        int tag = 0;
        // Items of an owner: what they do and whether they are enabled
        // (absent: always).
        std::function<void()> perform;
        std::function<bool()> isEnabled;

        bool isSeparator() const noexcept { return title.isEmpty(); }
    };
    struct Menu {
        QString title;
        std::vector<Item> items;
    };

    AppMenu(NotesModel* model, QString name, QObject* parent = nullptr);
    ~AppMenu() override;

    // Builds the six menus (application, File, Edit, View, Go, Window,
    // Help) with the owner's application and help items in their places.
    void install(std::vector<Item> appItems, std::vector<Item> helpItems);
    const std::vector<Menu>& menuList() const noexcept { return m_menus; }

    // The window whose focused item starts the responder chain, and the
    // object that ends it (it answers performClose, performMiniaturize,
    // performZoom, toggleFullScreen, terminate).
    void setKeyWindow(QQuickWindow* window);
    void setWindowResponder(QObject* responder);

    // Each menu as {title, items: [{title, shortcut, separator, enabled,
    // menu, index}]}, validated when read.
    QVariantList menus() const;
    // One item's {title, enabled} now.
    Q_INVOKABLE QVariantMap itemState(int menu, int index) const;
    // Whether one item is enabled now.
    bool validate(const Item& item) const;
    // The title an item shows now: the sign-in item reads "Sign Out" in the
    // cloud library with a session, else "Sign In…".
    QString currentTitle(const Item& item) const;
    // Runs the item's action when it is enabled.
    Q_INVOKABLE void trigger(int menu, int index);
    // Validates every item again (before a menu opens, and when the model
    // changes) and tells the bar.
    Q_INVOKABLE void revalidate();

    // The Go rows, read once from GoMenu::items.
    static const std::vector<GoMenu::Item>& sections();

    // The menu object's actions.
    void showSettings();
    void showPlans();
    void signInOrOut();
    void newNote();
    void startTalk();
    void showWelcome();
    void openWebsite();
    void go(int tag);
    void find();

Q_SIGNALS:
    void menusChanged();
    // The website address the Help item asks the desktop to open.
    void websiteRequested(const QUrl& address);

private:
    bool actionGuard() const;
    bool accountActionsAllowed() const;
    void revealLibrary();
    QObject* responderFor(const QString& action, int tag) const;
    bool responderCanPerform(QObject* responder, const QString& method) const;
    void performOnChain(const Item& item);
    void performOnMenuObject(const Item& item);
    void watchModel();

    QPointer<NotesModel> m_model;
    QString m_name;
    QPointer<QQuickWindow> m_keyWindow;
    QPointer<QObject> m_windowResponder;
    std::vector<Menu> m_menus;
    bool m_revalidateQueued = false;
    // While the bar is told of a change, each item's state as first read:
    // an item and its shortcut read it alike, and the chain is walked once
    // per item.
    mutable std::optional<std::vector<std::vector<std::optional<QVariantMap>>>> m_statesWhileTelling;
};

} // namespace vellora
