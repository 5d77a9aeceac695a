#pragma once

#include "VelloraProduct/Presenters/Window/WindowFaces.h"

#include <QObject>

namespace vellora {

class NotesModel;

// The sheets over the workspace: the plan, sign-in and credit sheets, the
// writing-assistant sheet for the selected note, and the conflict sheet of
// a note whose saved version moved on. The label sheets are
// LabelSheetsPresenter's. Main thread only.
class SheetsPresenter : public QObject {
    Q_OBJECT

public:
    explicit SheetsPresenter(NotesModel& model) : m_model(model) {}

    bool showingPlans() const noexcept { return m_showingPlans; }
    void setShowingPlans(bool shown);
    bool showingSignIn() const noexcept { return m_showingSignIn; }
    void setShowingSignIn(bool shown);
    bool showingAddCredits() const noexcept { return m_showingAddCredits; }
    void setShowingAddCredits(bool shown);
    // Whether the plan, sign-in or credit sheet is asked for; they show over
    // the workspace only.
    bool accountSheetShown() const noexcept { return m_showingPlans || m_showingSignIn || m_showingAddCredits; }

    // The writing-assistant sheet, for the selected note of the library on
    // this computer outside the Trash.
    const AssistantRequestFace& assistantRequest() const noexcept { return m_assistantRequest; }
    void showAssistant();
    void dismissAssistant();

    // The conflict sheet: both versions, unless the draft is gone; keeping
    // the draft is refused once the saved note was deleted.
    ConflictFace conflict() const;
    void decideLater();
    void resolveConflict(bool keepDraft);

Q_SIGNALS:
    void showingPlansChanged();
    void showingSignInChanged();
    void showingAddCreditsChanged();
    void assistantRequestChanged();

private:
    NotesModel& m_model;
    bool m_showingPlans = false;
    bool m_showingSignIn = false;
    bool m_showingAddCredits = false;
    AssistantRequestFace m_assistantRequest;
};

} // namespace vellora
