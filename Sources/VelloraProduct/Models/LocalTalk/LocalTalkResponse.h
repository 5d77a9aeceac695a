#pragma once

#include <QString>
#include <vector>

namespace vellora {

struct VoiceOrganizationContext;
struct VoiceOrganizationJob;

// The JSON input of a local reply: the organizer's model input of the
// conversation and the state of its organization jobs.
struct LocalTalkResponse {
    static constexpr qsizetype maximumInputBytes = 57'344;

    // {"conversation": <context.modelInput() as one string>,
    //  "organization": [{"status", "sourceItemIDs", "savedNoteIDs",
    //  "explanation" (the failure, else the no-change explanation, else
    //  left out)}, … in the order of `jobs`]}, compact, with "<" and ">"
    // escaped so that no angle bracket appears. Throws VoiceTalkError above
    // the size limit and the model input's own refusal.
    static QString input(const VoiceOrganizationContext& context, const std::vector<VoiceOrganizationJob>& jobs);
};

} // namespace vellora
