/*
 * Turns the system model's availability into the flag and sentence that Settings binds to. The
 * constructor runs the first check, so both are filled before a view reads them; later checks
 * happen only when refreshAvailability() is called.
 */
#include "VelloraProduct/Settings/LocalWritingAssistant.h"

#include "VelloraProduct/Onboarding/SystemRequirements.h"

namespace vellora {

LocalWritingAssistant::LocalWritingAssistant(std::unique_ptr<SystemLanguageModel> model, QObject* parent)
    : QObject(parent), m_model(std::move(model)) {
    refreshAvailability();
}

QString LocalWritingAssistant::sentence(SystemLanguageModel::Availability availability) {
    if (availability == SystemLanguageModel::Availability::available)
        return QStringLiteral("Ready on this computer. No account or credits needed.");
    // This system has no on-device model, so every other reason reads alike.
    return SystemRequirements::writingAssistantRequirement();
}

void LocalWritingAssistant::refreshAvailability() {
    const auto availability = m_model->availability();
    const bool available = availability == SystemLanguageModel::Availability::available;
    const QString status = sentence(availability);
    // An unchanged answer sends no signal. The status starts empty, so the first check stores its
    // sentence even when the model is unavailable.
    if (available == m_available && status == m_status) return;
    m_available = available;
    m_status = status;
    Q_EMIT changed();
}

} // namespace vellora
