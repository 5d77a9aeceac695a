#pragma once

#include "VelloraProduct/Presenters/Capture/CaptureFaces.h"
#include "VelloraProduct/Presenters/Capture/CloudRecordReadings.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>
#include <vector>

namespace vellora {

// The decisions of the cloud recording views: the cloud record panel, its
// step indicator and change history, the options sheet and the cloud
// recordings page, each a function of plain readings.
namespace CloudRecordRules {

using Phase = CloudRecordModel::Phase;

// ---- Cloud record panel -----------------------------------------------------------

using Banner = CloudRecordBannerRow;
using Button = CloudRecordButtonRow;
using MenuItem = CloudRecordMenuRow;
using Step = CloudRecordStepRow;

struct Panel {
    bool intro = false;
    QString status;
    QString tone; // "neutral", "success", "warning"
    bool busy = false;
    bool live = false;
    bool showsWords = false;
    QString finalWords;
    QString partialWords;
    bool listening = false; // partialWords is the stand-in shown before any word is heard
    bool showsSteps = false;
    std::vector<Banner> banners;
    bool showsChanges = false;
    std::vector<Button> buttons;
    // The row of More Actions and a trailing button; the menu keeps its
    // place there, visible and enabled only with recovery items.
    bool actionRow = false;
    bool menuVisible = false;
    std::vector<MenuItem> menu;
};

// `fixture`: the stage comes from the window fixture (no banners, no
// menu, inert buttons).
Panel panel(const CloudRecordReadings& r, bool fixture);
// Preparing, uploading, working or processing (capturing is not working).
bool working(Phase phase);
std::vector<MenuItem> menuItems(const CloudRecordReadings& r);
bool hasRecovery(const CloudRecordReadings& r);
std::vector<Step> steps(Phase phase);

// ---- Change history ----------------------------------------------------------------

struct ChangePresentation {
    QString title;
    QString detail;
    bool canUndo = false;
    friend bool operator==(const ChangePresentation&, const ChangePresentation&) = default;
};
ChangePresentation change(const QStringList& titles, const QString& createdAt, bool undone, const QString& disposition,
                          const QLocale& locale = QLocale(), const QTimeZone& zone = QTimeZone::systemTimeZone());

// ---- Options -----------------------------------------------------------------------

// The transcription context's limit, in UTF-8 bytes.
inline constexpr qsizetype instructionsLimit = 4000;
bool instructionsFit(const QString& instructions);
struct Hint {
    QString text;
    bool danger = false;
};
Hint instructionsHint(const QString& instructions);
// Whether the options may be stored now; while they may not, neither a new
// language nor a new context is stored.
bool mayStorePreferences(bool busy, bool prefixKnown, const QString& instructions);
// The signed-in account, as "Manage…" notes it before refreshing billing.
struct AccountIdentity {
    std::optional<QString> user;
    std::optional<QString> tenant;
    friend bool operator==(const AccountIdentity&, const AccountIdentity&) = default;
};
// After the refresh: open billing only when it succeeded for the same account.
bool manageGoesOn(const AccountIdentity& noted, const AccountIdentity& now, const QString& message, bool billingPresent);

// ---- Cloud recordings page ---------------------------------------------------------

enum class PageContent { signedOut, loading, empty, list };
PageContent pageContent(const CloudRecordReadings& r);

struct SessionRow {
    enum class Source { live, journal, remote };
    enum class Status { needsAttention };
    enum class Ending { cancelled, noSpeech };
    QString id;
    QString title;
    std::optional<Status> status;
    std::optional<Ending> ending;
    std::optional<QDateTime> date;
    Source source = Source::live;
    int index = 0; // into the source's list
    friend bool operator==(const SessionRow&, const SessionRow&) = default;
};
// Every live row, then every journaled row, then every remote row not
// stood for by a readable journal of the same session.
std::vector<SessionRow> rows(const CloudRecordReadings& r);
// The sentences of unreadable records; empty ones are dropped.
QStringList problems(const CloudRecordReadings& r);

struct DayGroup {
    QString id;
    QString title;
    std::vector<SessionRow> rows;
};
// Dated rows newest first (stable at equal times), undated last as "Earlier".
std::vector<DayGroup> groups(std::vector<SessionRow> rows, const QDateTime& now, const QLocale& locale = QLocale(),
                             const QTimeZone& zone = QTimeZone::systemTimeZone());
// Whether choosing a row of `source` opens it.
bool mayOpen(SessionRow::Source source, bool canOpen, bool sessionConfirmed);
QString statusText(SessionRow::Status status);
QString endingText(SessionRow::Ending ending);

} // namespace CloudRecordRules
} // namespace vellora
