#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <type_traits>
#include <utility>
#include <vector>

Q_MOC_INCLUDE("VelloraProduct/Models/Notes/NotesModel.h")
Q_MOC_INCLUDE("VelloraProduct/Presenters/Window/PresenterWindow.h")

namespace vellora {

class NotesHost;
class NotesModel;
class PresenterWindow;

// The connections a view keeps to the model it was handed; dropped together
// when another model (or none) replaces it.
class ModelFollows {
public:
    ModelFollows() = default;
    ModelFollows(const ModelFollows&) = delete;
    ModelFollows& operator=(const ModelFollows&) = delete;
    ~ModelFollows() { drop(); }

    void keep(QMetaObject::Connection connection) { m_connections.push_back(std::move(connection)); }
    void drop() {
        for (const auto& connection : m_connections) QObject::disconnect(connection);
        m_connections.clear();
    }

private:
    std::vector<QMetaObject::Connection> m_connections;
};

namespace detail {

template <typename Member>
struct MemberClassOf;
template <typename Class, typename Result, typename... Arguments>
struct MemberClassOf<Result (Class::*)(Arguments...)> {
    using type = Class;
};
template <typename Class, typename Result, typename... Arguments>
struct MemberClassOf<Result (Class::*)(Arguments...) const> {
    using type = const Class;
};
template <typename Member>
using MemberClass = typename MemberClassOf<Member>::type;

// Connects `signal` to `slot` on `self`, a subclass's member function or a
// functor; the connection ends with `self`.
template <typename Self, typename Sender, typename Signal, typename Slot>
QMetaObject::Connection connectTo(Self* self, const Sender* sender, Signal signal, Slot&& slot) {
    if constexpr (std::is_member_function_pointer_v<std::decay_t<Slot>>)
        return QObject::connect(sender, signal, static_cast<MemberClass<std::decay_t<Slot>>*>(self), slot);
    else
        return QObject::connect(sender, signal, self, std::forward<Slot>(slot));
}

} // namespace detail

// The base of a view object that reads the notes model QML hands it as
// `notes`. A subclass sees the model through its NotesHost face, connects in
// `attach`, through `follow`, and those connections end when the model is
// replaced. Main thread only.
class NotesView : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(vellora::NotesModel* notes READ notesModel WRITE setNotes NOTIFY notesChanged)

public:
    using QObject::QObject;

    NotesHost* notes() const;
    void setNotes(NotesModel* notes);

Q_SIGNALS:
    void notesChanged();

protected:
    // Runs after every replacement, also by none; `notes()` is the new model.
    virtual void attach() {}

    template <typename Sender, typename Signal, typename Slot>
    void follow(const Sender* sender, Signal signal, Slot&& slot) {
        m_follows.keep(detail::connectTo(this, sender, signal, std::forward<Slot>(slot)));
    }

    // Read only: set through setNotes.
    QPointer<NotesHost> m_notes;

private:
    // QML's reading of `notes`: the model it was handed.
    NotesModel* notesModel() const;

    ModelFollows m_follows;
};

// The base of a view object that reads the window QML hands it as `window`:
// what the window shows, its notes model and the few requests a presenter
// makes of it (PresenterWindow), never the window view itself; the same
// contract as NotesView.
class WindowView : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(vellora::PresenterWindow* window READ window WRITE setWindow NOTIFY windowChanged)

public:
    using QObject::QObject;

    PresenterWindow* window() const;
    void setWindow(PresenterWindow* window);
    // The window's notes model; none without a window.
    NotesHost* notes() const;

Q_SIGNALS:
    void windowChanged();

protected:
    // Runs after every replacement, also by none; `window()` is the new view.
    virtual void attach() {}

    template <typename Sender, typename Signal, typename Slot>
    void follow(const Sender* sender, Signal signal, Slot&& slot) {
        m_follows.keep(detail::connectTo(this, sender, signal, std::forward<Slot>(slot)));
    }

    // Read only: set through setWindow.
    QPointer<PresenterWindow> m_window;

private:
    ModelFollows m_follows;
};

} // namespace vellora
