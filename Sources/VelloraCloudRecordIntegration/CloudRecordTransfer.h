#pragma once

#include "VelloraCloudRecordIntegration/CloudRecordJournal.h"
#include "VelloraRecordVoiceIntegration/CloudVoiceClient.h"

#include <QCoro/QCoroTask>
#include <memory>
#include <stop_token>

namespace vellora {

// Drives one journaled recording through the record-mode voice client:
// admission (the session created with the journal's createOperationID and
// bound), the upload of every part the service does not hold as verified,
// the input's closure, cancellation and refresh. Each step is journaled
// before or after its service call, so an operation started again after
// any interruption goes on from what the journal and the service hold;
// nothing is retried within one operation.
//
// The operations are coroutines on the owner's thread (which runs an event
// loop); they interleave only at their awaits, so a cancel() or refresh()
// runs while a submit() waits on the service. admit() and submit() exclude
// each other and themselves: a second one is refused at once. Each
// operation keeps the transfer's state alive until it ends, so the owner
// may drop the transfer meanwhile. Failures: CloudVoiceError (the client's,
// or this transfer's own with status 0), CloudRecordStorageError and the
// other errors of the journal, and CancelledError when `stop` is requested
// before a part.
class CloudRecordTransfer {
public:
    // Throws CloudVoiceError "Sign in to the original account before
    // uploading this recording." (401) when the client's account differs.
    CloudRecordTransfer(std::shared_ptr<CloudRecordJournal> journal, CloudVoiceClient client);

    const std::shared_ptr<CloudRecordJournal>& journal() const noexcept;

    QCoro::Task<CloudRecordManifest> admit();
    QCoro::Task<CloudVoiceSnapshot> submit(std::stop_token stop = {});
    QCoro::Task<CloudVoiceSnapshot> cancel();
    QCoro::Task<CloudVoiceSnapshot> refresh();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace vellora
