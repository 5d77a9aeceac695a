#pragma once

#include "VelloraProduct/Models/Recording/LevelHistory.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Presenters/Window/NotesWindowFixture.h"

#include <QString>

namespace vellora {

// The recording on this computer that the window's views show: the window
// fixture's pinned one when it has one, else the voice model's. The one
// place that chooses between them; it keeps references, so it lives no
// longer than the statement or function that asked for it.
class ShownRecording {
public:
    using Phase = VoiceCaptureModel::Phase;

    ShownRecording(const VoiceCaptureModel& voice, const NotesWindowFixture::Record* pinned) : m_voice(voice), m_pinned(pinned) {}

    // The pinned recording, if any: the views then start and stop nothing.
    const NotesWindowFixture::Record* pinned() const noexcept { return m_pinned; }
    Phase phase() const noexcept { return m_pinned ? m_pinned->phase : m_voice.phase(); }
    QString timer() const { return m_pinned ? m_pinned->timer : m_voice.timerText(); }
    const QString& status() const noexcept { return m_pinned ? m_pinned->status : m_voice.status(); }
    const QString& transcript() const noexcept { return m_pinned ? m_pinned->transcript : m_voice.transcript(); }
    const QString& preview() const noexcept { return m_pinned ? m_pinned->preview : m_voice.preview(); }
    const LevelHistory& levels() const noexcept { return m_pinned ? m_pinned->levels : m_voice.levels(); }
    bool modelReady() const noexcept { return m_pinned ? m_pinned->modelReady : m_voice.modelReady(); }
    bool cancelledBeforeMicrophone() const { return !m_pinned && m_voice.cancelledBeforeMicrophone(); }
    // A pinned recording can start whenever it is not under way.
    bool canStart() const {
        if (!m_pinned) return m_voice.canStart();
        return !(m_pinned->phase == Phase::preparing || m_pinned->phase == Phase::capturing
                 || m_pinned->phase == Phase::transcribing);
    }

private:
    const VoiceCaptureModel& m_voice;
    const NotesWindowFixture::Record* m_pinned;
};

} // namespace vellora
