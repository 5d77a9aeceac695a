#pragma once

#include <QString>
#include <QtGlobal>

namespace vellora {

class UserDefaults;

// Whether the first-run guide was completed: the integer under the bundle
// identifier + ".onboarding.completedVersion" reaches `currentVersion`.
class OnboardingStore {
public:
    static constexpr qint64 currentVersion = 1;

    OnboardingStore(const QString& bundleID, UserDefaults& defaults);

    static QString key(const QString& bundleID);
    const QString& key() const noexcept { return m_key; }
    bool isComplete() const;
    void markComplete();
    void reset();

private:
    UserDefaults& m_defaults;
    QString m_key;
};

} // namespace vellora
