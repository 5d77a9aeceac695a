#pragma once

#include "VelloraProduct/Presenters/Library/SessionListModel.h"
#include "VelloraProduct/Presenters/Library/SessionRowsCache.h"
#include "VelloraProduct/Presenters/Window/NotesView.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

namespace vellora {

class NotesHost;

// The sessions page: the day groups of the sessions of this computer
// (through its memo), the empty state, and opening a session. The groups
// are rebuilt when their inputs change, at the next local midnight, on a
// locale change and when the time zone read on activation differs. Main
// thread only.
class SessionsPageState : public WindowView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vellora::SessionListModel* list READ list CONSTANT)
    // "cloud" (the cloud recordings page), "list" or "empty".
    Q_PROPERTY(QString shows READ shows NOTIFY changed)
public:
    using Clock = std::function<QDateTime()>;
    using ZoneReader = std::function<QByteArray()>;

    explicit SessionsPageState(QObject* parent = nullptr);
    ~SessionsPageState() override;

    SessionListModel* list() { return &m_list; }
    QString shows() const;

    // The current time and the system time zone's identifier; tests give
    // their own. Setting them re-reads the calendar.
    void setClock(Clock clock);
    void setZoneReader(ZoneReader reader);
    // Milliseconds until the day-change timer fires; -1 when it is not set.
    int dayTimerRemaining() const { return m_dayTimer.isActive() ? m_dayTimer.remainingTime() : -1; }

    // The page came on screen: the history and the change counts are read again.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void open(const QString& sessionID);
    Q_INVOKABLE void newSession();

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach() override;
    void update();
    void clockChanged();
    void armDayTimer();
    SessionCalendar calendar() const;
    QSet<QString> running() const;

    SessionListModel m_list;
    SessionRowsCache m_cache;
    QMap<QString, qint64> m_changed;
    Clock m_clock = [] { return QDateTime::currentDateTimeUtc(); };
    ZoneReader m_zoneReader = [] { return QTimeZone::systemTimeZoneId(); };
    QByteArray m_zoneID = QTimeZone::systemTimeZoneId();
    QTimer m_dayTimer;
};

} // namespace vellora
