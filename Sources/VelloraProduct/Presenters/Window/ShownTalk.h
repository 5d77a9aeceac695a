#pragma once

#include "VelloraProduct/Models/Talk/CloudTalkModel.h"
#include "VelloraProduct/Presenters/Window/NotesWindowFixture.h"

#include <QString>
#include <vector>

namespace vellora {

// The conversation the window's Talk views show: the window fixture's
// pinned one when it has one, else the cloud engine's. The one place that
// chooses between them; it keeps references, so it lives no longer than
// the statement or function that asked for it.
class ShownTalk {
public:
    ShownTalk(const CloudTalkModel& engine, const NotesWindowFixture::Talk* pinned) : m_engine(engine), m_pinned(pinned) {}

    // The pinned conversation, if any: the views then start, undo and open
    // nothing.
    const NotesWindowFixture::Talk* pinned() const noexcept { return m_pinned; }
    std::vector<TalkLine> lines() const { return m_pinned ? m_pinned->lines() : m_engine.lines(); }
    const std::vector<TalkChange>& changes() const { return m_pinned ? m_pinned->changes : m_engine.changes(); }
    std::vector<TalkEntry> timeline() const { return CloudTalkModel::timeline(lines(), changes()); }
    CloudTalkModel::Phase phase() const { return m_pinned ? m_pinned->phase : m_engine.phase(); }
    QString timer() const { return m_pinned ? m_pinned->timer : m_engine.timerText(); }
    QString status() const { return m_pinned ? m_pinned->status : m_engine.status(); }
    double level() const { return m_pinned ? m_pinned->level : m_engine.level(); }
    bool muted() const { return m_pinned ? m_pinned->muted : m_engine.muted(); }

private:
    const CloudTalkModel& m_engine;
    const NotesWindowFixture::Talk* m_pinned;
};

} // namespace vellora
