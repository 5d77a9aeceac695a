/*
 * Keeps first-run completion as one number in the user defaults; nothing is cached here, so each
 * isComplete() call reads the stored value afresh.
 */
#include "VelloraProduct/Presenters/Window/OnboardingStore.h"

#include "VelloraPlatform/UserDefaults.h"

#include <QVariant>

namespace vellora {

OnboardingStore::OnboardingStore(const QString& bundleID, UserDefaults& defaults) : m_defaults(defaults), m_key(key(bundleID)) {}

QString OnboardingStore::key(const QString& bundleID) { return bundleID + QStringLiteral(".onboarding.completedVersion"); }

bool OnboardingStore::isComplete() const {
    const QVariant value = m_defaults.value(m_key);
    const auto type = value.typeId();
    // A value of another type, such as the text "1" or a boolean, counts as not completed instead
    // of being converted.
    const bool number = type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::Double;
    return number && value.toLongLong() >= currentVersion;
}

void OnboardingStore::markComplete() { m_defaults.setValue(m_key, currentVersion); }

void OnboardingStore::reset() { m_defaults.remove(m_key); }

} // namespace vellora
