#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("VelloraProduct/Models/Notes/NotesModel.h")

namespace vellora {

class NotesModel;
class ShownReadings;

// What a page's or panel's presenter is handed of the main window: what the
// window shows and the few requests a presenter makes of it. The window view
// is the one implementation; a presenter never sees the window's own state.
// Main thread only.
class PresenterWindow : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // The model the pages of the detail column read.
    Q_PROPERTY(vellora::NotesModel* notes READ notesModel CONSTANT)

public:
    using QObject::QObject;

    // What the window's views show: the fixture's readings or the models'.
    virtual ShownReadings shown() const = 0;
    virtual NotesModel* notesModel() const noexcept = 0;

    // Posts one of the app-wide window commands (NotesWindowCommand's names).
    virtual void post(const QString& command) = 0;
    // Opens the plan sheet over the workspace.
    virtual void showPlans() = 0;
    // The first-run guide ended; see NotesWindowView::finishOnboarding.
    virtual void finishOnboarding(bool startSession) = 0;
};

} // namespace vellora
