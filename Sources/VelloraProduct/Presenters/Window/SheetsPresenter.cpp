/*
 * Holds which sheets are asked for and turns the model's conflict into what the conflict sheet
 * shows. The plan, sign-in and credit flags and the assistant request are kept here, while the
 * conflict is worked out from the model at each call.
 */
#include "VelloraProduct/Presenters/Window/SheetsPresenter.h"

#include "VelloraProduct/Models/Notes/LibraryDrafts.h"
#include "VelloraProduct/Models/Notes/NotesModel.h"

namespace vellora {

void SheetsPresenter::setShowingPlans(bool shown) {
    // Setting the same value again emits nothing, so a binding that writes back what it read does
    // not loop.
    if (m_showingPlans == shown) return;
    m_showingPlans = shown;
    Q_EMIT showingPlansChanged();
}

void SheetsPresenter::setShowingSignIn(bool shown) {
    if (m_showingSignIn == shown) return;
    m_showingSignIn = shown;
    Q_EMIT showingSignInChanged();
}

void SheetsPresenter::setShowingAddCredits(bool shown) {
    if (m_showingAddCredits == shown) return;
    m_showingAddCredits = shown;
    Q_EMIT showingAddCreditsChanged();
}

void SheetsPresenter::showAssistant() {
    const auto draft = m_model.currentDraft();
    if (!m_model.isLocal() || !draft || draft->base.isDeleted()) return;
    m_assistantRequest = {true, draft->base.id, draft->body, draft->generation};
    Q_EMIT assistantRequestChanged();
}

void SheetsPresenter::dismissAssistant() {
    if (!m_assistantRequest.shown) return;
    m_assistantRequest = {};
    Q_EMIT assistantRequestChanged();
}

ConflictFace SheetsPresenter::conflict() const {
    const auto& id = m_model.conflictID();
    if (!id) return {};
    ConflictFace sheet;
    sheet.shown = true;
    const auto found = m_model.drafts().find(*id);
    // With the id set but no conflicting draft behind it, the sheet still shows, with versions
    // left unset.
    if (found == m_model.drafts().end() || !found->second.conflict) return sheet;
    const NoteDraft& draft = found->second;
    const notes::Note& saved = *draft.conflict;
    const auto titled = [](const QString& title) { return title.isEmpty() ? QStringLiteral("Untitled") : title; };
    sheet.versions = true;
    sheet.draftTitle = titled(draft.title);
    sheet.draftBody = draft.body;
    sheet.savedTitle = titled(saved.title);
    sheet.savedBody = saved.bodyMarkdown;
    sheet.keepEnabled = !saved.deletedAt.has_value();
    return sheet;
}

// Clears only the id; the draft and its conflict are not touched here.
void SheetsPresenter::decideLater() { m_model.library().setConflictID(std::nullopt); }

void SheetsPresenter::resolveConflict(bool keepDraft) {
    // A copy of the id, so the argument stays valid even if the model changes its own during the
    // call.
    const auto id = m_model.conflictID();
    if (!id) return;
    if (keepDraft && !conflict().keepEnabled) return;
    m_model.resolveConflict(*id, keepDraft);
}

} // namespace vellora
