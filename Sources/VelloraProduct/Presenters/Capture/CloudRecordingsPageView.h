#pragma once

#include "VelloraProduct/Presenters/Capture/CaptureFaces.h"
#include "VelloraProduct/Presenters/Capture/CloudRecordPresenter.h"

#include <QList>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// The cloud recordings page of the Sessions page in the cloud library: the
// signed-out, loading and empty states, or the history banner, the banners
// of unreadable recordings and the day groups of rows. Loads the list when
// shown and again whenever the account's confirmation changes. Main thread
// only.
class CloudRecordingsPageView : public CloudRecordPresenter {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString content READ content NOTIFY changed)
    Q_PROPERTY(QString historyProblem READ historyProblem NOTIFY changed)
    Q_PROPERTY(bool tryAgainEnabled READ tryAgainEnabled NOTIFY changed)
    Q_PROPERTY(QStringList problems READ problems NOTIFY changed)
    Q_PROPERTY(QList<vellora::CloudRecordingDayRow> groups READ groups NOTIFY changed)
    Q_PROPERTY(bool listEnabled READ listEnabled NOTIFY changed)

public:
    explicit CloudRecordingsPageView(QObject* parent = nullptr);

    QString content() const;
    QString historyProblem() const { return readings().historyProblem.value_or(QString()); }
    bool tryAgainEnabled() const;
    QStringList problems() const { return CloudRecordRules::problems(readings()); }
    QList<CloudRecordingDayRow> groups() const;
    bool listEnabled() const { return readings().canOpen; }

    // The page came on screen.
    Q_INVOKABLE void shown();
    Q_INVOKABLE void signIn();
    Q_INVOKABLE void newSession();
    Q_INVOKABLE void tryAgain();
    // Opens the row with this id, when it still exists and may be opened.
    Q_INVOKABLE void open(const QString& rowID);

private:
    void sourceReplaced() override;
    void refresh();

    bool m_shown = false;
    std::optional<bool> m_confirmed;
};

} // namespace vellora
