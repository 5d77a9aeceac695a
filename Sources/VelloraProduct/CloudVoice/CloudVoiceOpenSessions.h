#pragma once

#include <QString>

namespace vellora {

// The ledger of cloud voice sessions and openings that may still be open on
// the service, kept in one folder. In this form it only knows its folder and
// creates nothing.
class CloudVoiceOpenSessions {
public:
    explicit CloudVoiceOpenSessions(QString directory) : m_directory(std::move(directory)) {}
    const QString& directory() const noexcept { return m_directory; }

private:
    QString m_directory;
};

} // namespace vellora
