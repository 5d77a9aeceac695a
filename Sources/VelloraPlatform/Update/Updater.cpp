/*
 * Runs the update cycle as a state machine: check the feed, offer a build, download and verify it,
 * swap it in, relaunch. startCheck leads through runCheck to found, installUpdate through
 * runDownload to ready, and installAndRelaunch through install back to idle. The coroutines work
 * on the same members as the user's actions, so after waiting they first look whether the object
 * still exists. The delegate can veto a check or an offer by throwing, and is told how a cycle
 * ended.
 */
#include "VelloraPlatform/Update/Updater.h"

#include "VelloraPlatform/Update/InstalledPrefix.h"
#include "VelloraPlatform/Update/UpdateArchive.h"
#include "VelloraPlatform/UserDefaults.h"
#include "VelloraSupport/HttpExchange.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>

#include <filesystem>
#include <unistd.h>

namespace vellora::update {

namespace {

// 1 MiB, the limit handed to the feed exchange.
constexpr qint64 feedCap = 1 << 20;

// Both keys start with the bundle ID, so programs with different IDs keep separate settings even
// in one store.
QString automaticKey(const QString& bundleID) { return bundleID + QStringLiteral(".update.automaticallyChecks"); }
QString skippedKey(const QString& bundleID) { return bundleID + QStringLiteral(".update.skippedBuild"); }

// The normal quit: windows are asked to close (unsaved drafts are asked
// about); only when it goes through is the process replaced by the new
// program. A cancelled quit leaves the new version for the next start.
void quitThenExec(const QString& program, const std::function<void()>& quit) {
    auto* app = QCoreApplication::instance();
    if (!app) return;
    // On success execv() does not return and the new program takes over this process. If it fails,
    // the handler returns and the quit simply completes.
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [native = QFile::encodeName(program)] {
        char* const arguments[] = {const_cast<char*>(native.constData()), nullptr};
        ::execv(native.constData(), arguments);
    });
    // Queued, so the caller's stack, including install(), unwinds before the quit begins.
    if (quit)
        QMetaObject::invokeMethod(app, quit, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

UpdaterError downloadError() {
    return UpdaterError(UpdaterError::downloadFailed, QStringLiteral("The update could not be downloaded."));
}

} // namespace

// The prefix is checked first: if it does not qualify, the exception leaves no Updater behind and
// clearLeftovers deletes nothing. Leftovers can go at this point because this object has not
// created a staging folder yet.
Updater::Updater(UpdaterSettings settings, UpdaterDelegate& delegate, QString currentVersion, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_delegate(delegate), m_currentVersion(std::move(currentVersion)) {
    requireSelfContained(m_settings.prefix);
    clearLeftovers(m_settings.prefix);
    // A relaunch function given in the settings takes precedence; the default captures its own
    // copy of `quit`.
    if (!m_settings.relaunch)
        m_settings.relaunch = [quit = m_settings.quit](const QString& program) { quitThenExec(program, quit); };
    if (m_settings.defaults) {
        const auto stored = m_settings.defaults->value(automaticKey(m_settings.bundleID));
        // A stored value of another type is ignored and the member keeps its initial value.
        if (stored.typeId() == QMetaType::Bool) m_automaticallyChecks = stored.toBool();
    }
    m_schedule.setInterval(m_settings.checkInterval);
    connect(&m_schedule, &QTimer::timeout, this, [this] {
        // The timer keeps running while automatic checks are off; the setting is looked at on each
        // tick, so switching it back on needs no restart of the timer.
        if (m_automaticallyChecks && canCheck()) startCheck(false);
    });
    m_schedule.start();
}

Updater::~Updater() {
    // Cancelled before the staging folder is removed, since a download may still be writing there.
    if (m_task) m_task->cancel();
    if (!m_staging.isEmpty()) {
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(m_staging).toStdString(), ignored);
    }
}

QString Updater::phase() const {
    switch (m_phase) {
    case Phase::idle:
        return QStringLiteral("idle");
    case Phase::checking:
        return QStringLiteral("checking");
    case Phase::found:
        return QStringLiteral("found");
    case Phase::downloading:
        return QStringLiteral("downloading");
    case Phase::ready:
        return QStringLiteral("ready");
    case Phase::installing:
        return QStringLiteral("installing");
    case Phase::upToDate:
        return QStringLiteral("upToDate");
    case Phase::failed:
        return QStringLiteral("failed");
    }
    // Reached only for a value outside the enum. With no default label, the compiler can warn when
    // a new phase is not handled.
    return {};
}

QString Updater::title() const {
    switch (m_phase) {
    case Phase::idle:
        return {};
    case Phase::checking:
        return QStringLiteral("Checking for updates…");
    case Phase::found:
        return QStringLiteral("A new version of Vellora is available!");
    case Phase::downloading:
        return QStringLiteral("Downloading update…");
    case Phase::ready:
        return QStringLiteral("Ready to Install");
    case Phase::installing:
        return QStringLiteral("Installing update…");
    case Phase::upToDate:
        return QStringLiteral("You’re up to date!");
    case Phase::failed:
        return QStringLiteral("Update Error!");
    }
    return {};
}

QString Updater::detail() const {
    switch (m_phase) {
    case Phase::found:
        return QStringLiteral("Vellora ") + offeredVersion() + QStringLiteral(" is available—you have ") + m_currentVersion
               + QStringLiteral(". Would you like to install it now?");
    case Phase::ready:
        return QStringLiteral("The update has been downloaded and verified. Vellora will quit and open again.");
    case Phase::upToDate:
        return QStringLiteral("Vellora ") + m_currentVersion + QStringLiteral(" is currently the newest version available.");
    case Phase::failed:
        // Set by startCheck or endCycle before they enter the failed phase.
        return m_failure;
    case Phase::idle:
    case Phase::checking:
    case Phase::downloading:
    case Phase::installing:
        return {};
    }
    return {};
}

void Updater::setAutomaticallyChecks(bool value) {
    if (m_automaticallyChecks == value) return;
    m_automaticallyChecks = value;
    if (m_settings.defaults) m_settings.defaults->setValue(automaticKey(m_settings.bundleID), value);
    Q_EMIT changed();
}

// Emits changed() even if the phase stays the same. Listeners read the other members in response,
// so callers update those before calling this.
void Updater::setPhase(Phase phase) {
    m_phase = phase;
    Q_EMIT changed();
}

void Updater::checkForUpdates() { startCheck(true); }

// The flag decides how much the user sees: a manual check shows the window from the start and
// reports refusals, while a scheduled one stays hidden unless it finds an offer.
void Updater::startCheck(bool userInitiated) {
    if (!canCheck()) return;
    try {
        m_delegate.mayCheck();
    } catch (const std::exception& refusal) {
        // Nothing began, so no cycle ends; a user sees why.
        if (userInitiated) {
            m_failure = sentenceOf(refusal);
            m_windowVisible = true;
            setPhase(Phase::failed);
        }
        return;
    }
    m_userInitiated = userInitiated;
    // Clears what the previous cycle left, so an old error or offer cannot show up in this one.
    m_failure.clear();
    m_offer.reset();
    m_windowVisible = userInitiated;
    setPhase(Phase::checking);
    m_task = TaskHandle::start([this](std::stop_token stop) { return runCheck(m_userInitiated, stop); });
}

QCoro::Task<> Updater::runCheck(bool userInitiated, std::stop_token stop) {
    // Becomes null when the Updater is destroyed. After a co_await it must be tested before a
    // member is touched, because the coroutine can outlive the object.
    QPointer<Updater> self(this);
    std::optional<UpdateItem> offer;
    std::optional<UpdaterError> failure;
    try {
        http::Request request;
        request.url = m_delegate.feedURLString();
        request.timeout = m_settings.feedTimeout;
        const auto response = co_await http::exchange(std::move(request), feedCap, stop);
        if (!self) co_return;
        if (response.head.status != 200)
            throw UpdaterError(UpdaterError::feedFailed, QStringLiteral("The update information could not be loaded."));
        const auto items = readSignedFeed(response.body, m_settings.publicKey);
        offer = chooseOffer(items, m_settings.bundleID, m_settings.architecture, m_settings.runningBuild);
        // Only the exact build is skipped, and only for scheduled checks: after skipping 36, a
        // timer check passes over 36 but offers 37, and a manual check still offers 36. A skipped
        // offer ends as upToDate.
        if (offer && !userInitiated && m_settings.defaults
            && m_settings.defaults->value(skippedKey(m_settings.bundleID)).toLongLong() == offer->build)
            offer.reset();
    } catch (const CancelledError&) {
        // Whoever cancels has taken over the ending: dismiss() calls endCycle itself, and the
        // destructor leaves no object to report for.
        co_return;
    } catch (const UpdaterError& error) {
        failure = error;
    } catch (const http::ExchangeError&) {
        failure = UpdaterError(UpdaterError::feedFailed, QStringLiteral("The update information could not be loaded."));
    }
    if (!self) co_return;
    if (failure) {
        endCycle(failure, userInitiated);
        co_return;
    }
    if (!offer) {
        m_windowVisible = userInitiated;
        setPhase(Phase::upToDate);
        // The delegate receives noUpdateFound as an error value, although the phase is upToDate
        // and not failed.
        m_delegate.cycleFinished(UpdaterError(UpdaterError::noUpdateFound, QStringLiteral("You’re up to date.")));
        co_return;
    }
    try {
        // Asked a second time because conditions may have changed while the feed was loading.
        // Unlike a refusal in startCheck, this one ends a cycle that had begun, so it goes through
        // endCycle.
        m_delegate.mayProceed();
    } catch (const std::exception& refusal) {
        endCycle(UpdaterError(UpdaterError::refused, sentenceOf(refusal)), userInitiated);
        co_return;
    }
    m_offer = offer;
    // An offer opens the window even after a scheduled check.
    m_windowVisible = true;
    setPhase(Phase::found);
}

void Updater::installUpdate() {
    if (m_phase != Phase::found || !m_offer) return;
    m_progress = 0;
    setPhase(Phase::downloading);
    // The task gets its own copy of the item, so resetting m_offer in dismiss() does not pull it
    // away from a running download.
    m_task = TaskHandle::start([this, item = *m_offer](std::stop_token stop) { return runDownload(item, stop); });
}

QCoro::Task<> Updater::runDownload(UpdateItem item, std::stop_token stop) {
    QPointer<Updater> self(this);
    std::optional<UpdaterError> failure;
    try {
        // Stored in the member at once, so endCycle or the destructor can remove the folder
        // whichever later step fails.
        m_staging = makeStagingFolder(m_settings.prefix);
        const QString archive = m_staging + QStringLiteral("/update.zip");
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) throw downloadError();
        http::Request request;
        request.url = item.archiveURL.toString(QUrl::FullyEncoded);
        request.timeout = m_settings.archiveTimeout;
        qint64 received = 0;
        http::Reader reader;
        // Hands back the length from the signed feed, not one stated by the server.
        reader.head = [&](const http::Head& head) -> std::optional<qint64> {
            if (head.status != 200) throw downloadError();
            return item.length;
        };
        reader.data = [&](QByteArrayView piece) {
            // A short write, as on a full disk, counts as a failed download.
            if (file.write(piece.data(), piece.size()) != piece.size()) throw downloadError();
            received += piece.size();
            if (self) {
                // With 25 of 100 bytes received the progress is 0.25. The lower bound of 1 rules
                // out a division by zero.
                self->m_progress = double(received) / double(std::max<qint64>(item.length, 1));
                Q_EMIT self->changed();
            }
            return true;
        };
        co_await http::exchange(std::move(request), std::move(reader), stop);
        if (!self) co_return;
        // flush() empties Qt's buffer, which verifyArchive would otherwise miss as it opens the
        // file anew by its path; fsync() then puts the bytes on disk.
        if (!file.flush() || ::fsync(file.handle()) != 0) throw downloadError();
        file.close();
        // Nothing is read as an archive before it is verified.
        verifyArchive(archive, item, m_settings.publicKey);
        // The tree lies inside the staging folder beside the prefix, where swapIntoPlace can
        // exchange it by name.
        extractArchive(archive, m_staging + QStringLiteral("/tree"), item);
    } catch (const CancelledError&) {
        co_return;
    } catch (const UpdaterError& error) {
        failure = error;
    } catch (const http::ExchangeError&) {
        failure = downloadError();
    } catch (const Error&) {
        // UpdaterError derives from Error, so its handler has to stand above this one, or
        // verification and extraction failures would be reported as download errors.
        failure = downloadError();
    }
    if (!self) co_return;
    if (failure) {
        // Shown regardless of how the check began, because the download starts from a user's
        // choice.
        endCycle(failure, true);
        co_return;
    }
    setPhase(Phase::ready);
}

// The phase becomes installing before the delegate is asked, since install() does nothing in
// another phase and the delegate may call back at once.
void Updater::installAndRelaunch() {
    if (m_phase != Phase::ready) return;
    m_windowVisible = false;
    setPhase(Phase::installing);
    // The delegate may hold the callback for as long as it likes: after the Updater is gone it
    // does nothing, and a second call finds the phase changed and returns.
    m_delegate.postponeRelaunch([self = QPointer<Updater>(this)] {
        if (self) self->install();
    });
}

void Updater::install() {
    if (m_phase != Phase::installing) return;
    try {
        // The prefix may have changed since the check.
        requireSelfContained(m_settings.prefix);
        // Still throws before the exchange if the staged tree is missing, leaving the prefix as it
        // was.
        swapIntoPlace(m_settings.prefix, m_staging + QStringLiteral("/tree"));
    } catch (const UpdaterError& error) {
        endCycle(error, true);
        return;
    }
    std::error_code ignored;
    // Removes the archive and the folder itself; swapIntoPlace has already tried to remove the old
    // tree inside it.
    std::filesystem::remove_all(QFile::encodeName(m_staging).toStdString(), ignored);
    m_staging.clear();
    m_offer.reset();
    setPhase(Phase::idle);
    m_delegate.cycleFinished(std::nullopt);
    // Comes last because it may end the process, so the state is settled and the delegate informed
    // by then. The path runs through the prefix name, which now refers to the new tree.
    m_settings.relaunch(QDir(m_settings.prefix).filePath(InstallMarker::program));
}

// Nothing is stored, so the next check can offer the same build again.
void Updater::remindMeLater() {
    if (m_phase != Phase::found) return;
    m_offer.reset();
    m_windowVisible = false;
    setPhase(Phase::idle);
    m_delegate.cycleFinished(std::nullopt);
}

void Updater::skipThisVersion() {
    if (m_phase != Phase::found || !m_offer) return;
    // Stored before remindMeLater(), which resets m_offer.
    if (m_settings.defaults) m_settings.defaults->setValue(skippedKey(m_settings.bundleID), m_offer->build);
    remindMeLater();
}

// Ends the cycle only where an offer is pending, being downloaded or ready. In the other phases it
// just hides the window: a running check goes on and can open it again with an offer.
void Updater::dismiss() {
    if (m_phase == Phase::found || m_phase == Phase::downloading || m_phase == Phase::ready) {
        // Cancelled before endCycle deletes the folder the download writes into.
        if (m_task) m_task->cancel();
        endCycle(std::nullopt, false);
        return;
    }
    m_windowVisible = false;
    Q_EMIT changed();
}

// Common ending for failures and dismissals; an empty `error` means idle with no message, and the
// window stays closed even if `show` is true. The delegate is called last, so it finds the staging
// folder cleared and the final phase set.
void Updater::endCycle(const std::optional<UpdaterError>& error, bool show) {
    if (!m_staging.isEmpty()) {
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(m_staging).toStdString(), ignored);
        m_staging.clear();
    }
    m_offer.reset();
    m_failure = error ? error->description() : QString();
    m_windowVisible = show && error.has_value();
    setPhase(error ? Phase::failed : Phase::idle);
    m_delegate.cycleFinished(error);
}

} // namespace vellora::update
