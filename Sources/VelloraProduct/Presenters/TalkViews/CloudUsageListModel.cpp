/*
 * Feeds the usage pane from a paged billing service. Appearing, attaching and account signals lead
 * to accountMayHaveChanged, which compares a key and calls startListing; that clears all listed
 * state, makes a new m_listing id and starts load. The load coroutine remembers the id and the
 * account key before it waits and checks both afterwards, so every write after the wait depends on
 * them. The getters compute their texts and rows from the stored pages on demand, and the changed
 * signal tells QML to read them again.
 */
#include "VelloraProduct/Presenters/TalkViews/CloudUsageListModel.h"

#include "VelloraPlatform/NotificationCenter.h"
#include "VelloraProduct/Models/Notes/AccountState.h"
#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"
#include "VelloraSupport/CloudError.h"

namespace vellora {

CloudUsageListModel::CloudUsageListModel(QObject* parent)
    : NotesView(parent), m_now([] { return QDateTime::currentDateTimeUtc(); }) {}

CloudUsageListModel::~CloudUsageListModel() = default;

// Billing changes only repaint, because available and inUse fall back to the billing status;
// session changes may call for a new listing. Clearing the key makes a pane that appeared before
// the host was there start its listing now, since appear returned early without m_notes.
void CloudUsageListModel::attach() {
    if (m_notes) {
        const AccountState* account = &m_notes->account();
        follow(account, &AccountState::billingChanged, &CloudUsageListModel::changed);
        follow(account, &AccountState::sessionChanged, &CloudUsageListModel::accountMayHaveChanged);
        follow(account, &AccountState::sessionConfirmedChanged, &CloudUsageListModel::accountMayHaveChanged);
    }
    m_listingKey.reset();
    accountMayHaveChanged();
    Q_EMIT changed();
}

// Tenant "t1" and user "u7" give "t1:u7"; without a session the key is ":".
QString CloudUsageListModel::accountKey() const {
    if (!m_notes || !m_notes->session()) return QStringLiteral(":");
    return m_notes->session()->tenant.id + u':' + m_notes->session()->user.id;
}

void CloudUsageListModel::appear() {
    m_shown = true;
    m_listingKey.reset();
    accountMayHaveChanged();
}

void CloudUsageListModel::disappear() {
    m_shown = false;
    m_listingKey.reset();
    // A new generation: whatever the old listing still awaits is dropped.
    m_listing = QUuid::createUuid();
    m_task.cancel();
}

// The confirmation is part of the key because load sends nothing for an unconfirmed session. Going
// from ("t1:u7", false) to ("t1:u7", true) therefore starts a second listing, the one that asks
// the service. A signal that leaves the pair unchanged keeps the listed pages.
void CloudUsageListModel::accountMayHaveChanged() {
    if (!m_shown || !m_notes) return;
    const std::pair<QString, bool> key{accountKey(), m_notes->sessionConfirmed()};
    if (m_listingKey == key) return;
    m_listingKey = key;
    startListing();
}

void CloudUsageListModel::startListing() {
    m_listing = QUuid::createUuid();
    m_usage.reset();
    m_items.clear();
    m_nextCursor.reset();
    m_visited.clear();
    // load refuses to run while this is true, and an answer of an older listing returns without
    // clearing it, so it must be cleared here before the new load starts.
    m_loading = false;
    m_problem.reset();
    Q_EMIT changed();
    m_task = TaskHandle::start([self = QPointer<CloudUsageListModel>(this)](std::stop_token) -> QCoro::Task<> {
        if (self) co_await self->load(false);
    });
}

void CloudUsageListModel::refresh() { load(false); }

void CloudUsageListModel::loadMore() { load(true); }

void CloudUsageListModel::addCredits() { NotificationCenter::defaultCenter().post(NotesWindowCommand::showAddCredits); }

// Both the listing id and the account key are taken before the wait, as the members may change
// during it. The cursor is copied too, because it is needed afterwards to check the page and to
// mark it visited.
QCoro::Task<> CloudUsageListModel::load(bool more) {
    if (m_loading || !m_notes || !m_notes->sessionConfirmed()) co_return;
    const QString key = accountKey();
    const QUuid listing = m_listing;
    const std::optional<QString> cursor = more ? m_nextCursor : std::nullopt;
    // A copy: the request outlives neither its client nor its answer's checks.
    const ProductService service = m_notes->service();
    m_loading = true;
    m_problem.reset();
    Q_EMIT changed();

    QPointer<CloudUsageListModel> self(this);
    std::optional<BillingUsage> page;
    // A CloudError gives its own status and any other standard exception gives 0; problem() words
    // only 404 differently.
    qint64 failedStatus = -1;
    try {
        page = co_await service.billingUsage(cursor);
    } catch (const CloudError& error) {
        failedStatus = error.status();
    } catch (const std::exception&) {
        failedStatus = 0;
    }
    // The model may be gone after the wait, so self is tested before any member is read. An answer
    // of another listing leaves m_loading alone, as the flag may belong to a newer request.
    if (!self || self->m_listing != listing) co_return;
    const bool current = m_notes && accountKey() == key;
    // A failure keeps the listed items and the next cursor, so the same page can be asked for
    // again. If the account differs by now, loading ends without a message.
    if (!page) {
        if (current) m_problem = CloudUsagePresentation::problem(failedStatus);
        m_loading = false;
        Q_EMIT changed();
        co_return;
    }
    if (!current || !m_notes->sessionConfirmed()) {
        m_loading = false;
        Q_EMIT changed();
        co_return;
    }
    if (!more) {
        // Only a first page sets m_usage; later pages add items, so credits and month rows keep
        // the first page's figures.
        m_usage = *page;
        m_items = page->recent.items;
        m_visited.clear();
    } else if (CloudUsagePresentation::fits(cursor, m_visited, m_usage, *page, m_items)) {
        // fits has already refused an empty cursor, so it can be dereferenced here.
        m_visited.insert(*cursor);
        m_items.insert(m_items.end(), page->recent.items.begin(), page->recent.items.end());
    } else {
        m_problem = CloudUsagePresentation::changedWhileLoading;
        m_loading = false;
        Q_EMIT changed();
        co_return;
    }
    m_nextCursor = page->recent.nextCursor;
    m_loading = false;
    Q_EMIT changed();
}

QString CloudUsageListModel::available() const {
    return CloudUsagePresentation::available(m_usage, m_notes ? m_notes->billing() : std::nullopt);
}

QString CloudUsageListModel::inUse() const {
    return CloudUsagePresentation::inUse(m_usage, m_notes ? m_notes->billing() : std::nullopt);
}

QString CloudUsageListModel::monthPlaceholder() const {
    return m_loading ? QStringLiteral("Loading usage\u2026") : QStringLiteral("Monthly spending is not available.");
}

QList<CloudUsageMonthRow> CloudUsageListModel::monthRows() const {
    return m_usage ? CloudUsagePresentation::monthRows(m_usage->month) : QList<CloudUsageMonthRow>();
}

QList<CloudUsageRow> CloudUsageListModel::rows() const {
    QList<CloudUsageRow> list;
    // The clock is read once so that all rows are dated against the same moment.
    const QDateTime now = m_now();
    for (const BillingUsage::Item& item : m_items) list.append(CloudUsagePresentation::row(item, now));
    return list;
}

} // namespace vellora
