#pragma once

#include "VelloraProduct/Presenters/TalkViews/CloudUsagePresentation.h"
#include "VelloraProduct/Presenters/Window/NotesView.h"
#include "VelloraSupport/TaskHandle.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>
#include <vector>

namespace vellora {

class NotesHost;

// The Usage pane's listing of billed sessions, loaded from the service a
// page at a time. A listing starts when the pane appears and again whenever
// the account (tenant and user) or its confirmation changes; each listing
// has its own generation, and an answer of an earlier listing changes
// nothing, not even `loading`. A next page is appended only when it fits
// the listing (CloudUsagePresentation::fits); one request runs at a time,
// later ones are ignored. Main thread only.
class CloudUsageListModel : public NotesView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString available READ available NOTIFY changed)
    Q_PROPERTY(QString inUse READ inUse NOTIFY changed)
    Q_PROPERTY(bool hasUsage READ hasUsage NOTIFY changed)
    // Without a listed page: "Loading usage…" or "Monthly spending is not available.".
    Q_PROPERTY(QString monthPlaceholder READ monthPlaceholder NOTIFY changed)
    Q_PROPERTY(QList<vellora::CloudUsageMonthRow> monthRows READ monthRows NOTIFY changed)
    Q_PROPERTY(QList<vellora::CloudUsageRow> rows READ rows NOTIFY changed)
    Q_PROPERTY(bool showsEmpty READ showsEmpty NOTIFY changed)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString problem READ problem NOTIFY changed)

public:
    explicit CloudUsageListModel(QObject* parent = nullptr);
    ~CloudUsageListModel() override;

    // The clock of the rows' dates; the current time unless a test sets one.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    QString available() const;
    QString inUse() const;
    bool hasUsage() const { return m_usage.has_value(); }
    QString monthPlaceholder() const;
    QList<CloudUsageMonthRow> monthRows() const;
    QList<CloudUsageRow> rows() const;
    bool showsEmpty() const { return m_usage && m_items.empty(); }
    bool hasMore() const { return m_nextCursor.has_value(); }
    bool loading() const { return m_loading; }
    QString problem() const { return m_problem.value_or(QString()); }
    const std::vector<BillingUsage::Item>& items() const noexcept { return m_items; }

    // The pane appeared or went away.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    // "Refresh": the first page again, within this listing.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void addCredits();

    // The first page (`more` false) or the one after the next cursor.
    QCoro::Task<> load(bool more);

Q_SIGNALS:
    void changed();

private:
    void attach() override;
    QString accountKey() const;
    void accountMayHaveChanged();
    void startListing();

    std::function<QDateTime()> m_now;
    bool m_shown = false;
    // What the current listing is keyed on: the account key and its confirmation.
    std::optional<std::pair<QString, bool>> m_listingKey;
    QUuid m_listing;
    TaskHandle m_task;

    std::optional<BillingUsage> m_usage;
    std::vector<BillingUsage::Item> m_items;
    std::optional<QString> m_nextCursor;
    QSet<QString> m_visited;
    bool m_loading = false;
    std::optional<QString> m_problem;
};

} // namespace vellora
