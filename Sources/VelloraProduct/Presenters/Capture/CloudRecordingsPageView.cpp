/*
 * Presents the list of cloud recordings and starts its loading, selection and sign-in actions.
 * Showing the page, or a change of the account's confirmation while it is shown, schedules a
 * history refresh; the content and the day groups are then computed afresh from the readings. Rows
 * leave here with an ID but no position, so open() rebuilds the rows to find the one chosen.
 * Actions that wait hold the source by shared handle and can finish without the page.
 */
#include "VelloraProduct/Presenters/Capture/CloudRecordingsPageView.h"

#include "VelloraProduct/Models/Notes/NotesHost.h"
#include "VelloraProduct/Models/Notes/WorkspaceNavigation.h"
#include "VelloraProduct/Presenters/Window/NotesWindowCommand.h"
#include "VelloraProduct/Presenters/Window/ShortDate.h"

namespace vellora {

using Operation = CloudRecordSource::Operation;
using CloudRecordRules::SessionRow;

CloudRecordingsPageView::CloudRecordingsPageView(QObject* parent) : CloudRecordPresenter(parent) {
    // The list is read again whenever the account's confirmation changes.
    connect(this, &CloudRecordPresenter::changed, this, [this] {
        // An unset m_confirmed means no value has been seen yet. Going from unset to true is just
        // noted, while going from true to false on a shown page refreshes the list.
        const bool confirmed = readings().sessionConfirmed;
        if (m_confirmed == confirmed) return;
        const bool first = !m_confirmed.has_value();
        m_confirmed = confirmed;
        if (!first && m_shown) refresh();
    });
}

// A new source while the page is on screen is read at once.
void CloudRecordingsPageView::sourceReplaced() {
    // Forgets the old source's value, so that the new source's first one does not count as a
    // change.
    m_confirmed.reset();
    if (m_shown) shown();
}

QString CloudRecordingsPageView::content() const {
    switch (CloudRecordRules::pageContent(readings())) {
    case CloudRecordRules::PageContent::signedOut:
        return QStringLiteral("signedOut");
    case CloudRecordRules::PageContent::loading:
        return QStringLiteral("loading");
    case CloudRecordRules::PageContent::empty:
        // Not before the listing asked for has begun: the page is made
        // empty-handed, and its listing starts just after.
        return soonPending() ? QStringLiteral("loading") : QStringLiteral("empty");
    case CloudRecordRules::PageContent::list:
        return QStringLiteral("list");
    }
    return {};
}

bool CloudRecordingsPageView::tryAgainEnabled() const {
    const auto r = readings();
    return !r.notesBusy && !r.loadingHistory;
}

QList<CloudRecordingDayRow> CloudRecordingsPageView::groups() const {
    QList<CloudRecordingDayRow> list;
    const QLocale locale;
    for (const auto& group : CloudRecordRules::groups(CloudRecordRules::rows(readings()), QDateTime::currentDateTime())) {
        CloudRecordingDayRow day{group.id, group.title, {}};
        // A missing status, ending or date becomes an empty string, as the row holds plain text.
        for (const auto& row : group.rows)
            day.rows.append({row.id, row.title, row.status ? CloudRecordRules::statusText(*row.status) : QString(),
                             row.ending ? CloudRecordRules::endingText(*row.ending) : QString(),
                             row.date ? VLDate::shortTime(row.date->toLocalTime().time(), locale) : QString()});
        list.append(std::move(day));
    }
    return list;
}

void CloudRecordingsPageView::shown() {
    m_shown = true;
    // Noted before the refresh, so that a later changed() with the same confirmation does not ask
    // for a second listing.
    m_confirmed = readings().sessionConfirmed;
    refresh();
    // The page reads as loading until its listing has begun (content()).
    Q_EMIT changed();
}

void CloudRecordingsPageView::refresh() {
    // The start is deferred, and content() reads the wait as loading through soonPending(). The
    // signal after the start has the content read again.
    soon([this] {
        start(Operation::refreshHistory);
        Q_EMIT changed();
    });
}

void CloudRecordingsPageView::signIn() { post(NotesWindowCommand::showSignIn); }

void CloudRecordingsPageView::newSession() {
    if (NotesHost* model = notes()) model->navigation().setSection(QStringLiteral("capture"));
}

void CloudRecordingsPageView::tryAgain() {
    // Checks the condition again, because the method can be invoked whatever state the button
    // shows.
    if (!tryAgainEnabled() || !source()) return;
    // The handle is a parameter, not a capture: parameters live in the coroutine's frame, whereas
    // this temporary lambda is gone after the call.
    [](std::shared_ptr<CloudRecordSource> source) -> QCoro::Task<> {
        // Awaited first, so that the history is requested after the attempt to confirm the account
        // has ended.
        co_await source->run(Operation::confirmAccount);
        co_await source->run(Operation::refreshHistory);
    }(sourceHandle());
}

void CloudRecordingsPageView::open(const QString& rowID) {
    // The rows and the permission to open come from one reading, so the row's index fits the lists
    // it was built from. An ID that has vanished opens nothing.
    const auto r = readings();
    const auto rows = CloudRecordRules::rows(r);
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const SessionRow& row) { return row.id == rowID; });
    if (found == rows.end() || !CloudRecordRules::mayOpen(found->source, r.canOpen, r.sessionConfirmed)) return;
    // The surface is set once the selection returned, whatever it did.
    [](std::shared_ptr<CloudRecordSource> source, QPointer<NotesHost> notes, SessionRow row) -> QCoro::Task<> {
        co_await source->select(row.source, row.index);
        // The notes model may be destroyed during the wait, hence the weak pointer tested here.
        if (notes) notes->navigation().setCaptureSurface(CaptureSurface::record);
    }(sourceHandle(), QPointer<NotesHost>(notes()), *found);
}

} // namespace vellora
