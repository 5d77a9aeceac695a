/*
 * Exercises how a signed-in session is kept between runs: the session's JSON sits in a keyring
 * item named after the user, and UserDefaults holds the id of the current user. Saving writes
 * both, and restoring goes from the key to the item and then checks its content. The fixture gives
 * each test a vault, a defaults file in a temporary folder and a keychain on the same service
 * name, so a test can plant or inspect items without the vault. A second vault over the same
 * defaults plays the part of a later start. Locked keyrings are produced by calling the Secret
 * Service over D-Bus.
 */
#include "BearerTokenCases.h"
#include "CloudTestSupport.h"
#include "TestSupport.h"

#include "VelloraSupport/CloudError.h"
#include "VelloraCloudIntegration/LoginKeychain.h"
#include "VelloraCloudIntegration/SessionVault.h"
#include "VelloraPlatform/UserDefaults.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

namespace vellora {
namespace {

const QString unstorableToken = QStringLiteral(
    "Vellora could not store your account in the login keyring: the service sent a session token that cannot be used. "
    "Sign in again.");

// Table rows print as their names in test output.
AccountSession session(const char* user, const char* token = "token-1", const char* tenant = "t1") {
    // The user's own tenant id is fixed at t1, while the tenant argument fills only the tenant
    // object. So session("u1", "token-1", "t9") is an account that contradicts itself.
    return AccountSession{
        QString::fromUtf8(token), QStringLiteral("2030-01-01T00:00:00.000Z"),
        AccountUser{QString::fromUtf8(user), QStringLiteral("a@example.com"), std::nullopt, QStringLiteral("t1")},
        AccountTenant{QString::fromUtf8(tenant), QStringLiteral("Home"), QStringLiteral("pro")}};
}

// Gives the exact bytes the vault is expected to store, so an item can be compared byte for byte
// or planted without calling save.
QByteArray encoded(const AccountSession& s) { return QJsonDocument(s.toJson()).toJson(QJsonDocument::Compact); }

// These tests talk to the real Secret Service of the private session bus
// that the keyring launcher starts for each test.
class SessionVaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected())
            VELLORA_SKIP_MISSING("no session bus: run through the keyring launcher");
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The test name becomes part of the base address, and the service name depends on that
        // address. Tests with different names therefore work on different keyring items, even on a
        // shared bus.
        configuration.emplace(QStringLiteral("https://accounts.example.org/") + QString::fromStdString(name),
                              ServiceConfiguration::developmentBundleID, true);
        defaults = std::shared_ptr<UserDefaults>(UserDefaults::atPath(folder.file(QStringLiteral("defaults.json"))));
        vault = std::make_shared<SessionVault>(*configuration, defaults);
        // Uses the vault's own service name, so reads and writes here land on the vault's items.
        // The vault has to exist first, because it supplies the name.
        keychain.emplace(vault->service());
    }

    // Runs the operation and returns the CloudError it threw, so that a test can compare its
    // message. An exception of another type is not caught here.
    template <typename Operation>
    CloudError failure(Operation operation) {
        try {
            operation();
        } catch (const CloudError& error) {
            return error;
        }
        // Records the failure without throwing. The empty error returned next lets the caller's
        // comparison finish.
        ADD_FAILURE() << "did not fail";
        return CloudError(QString());
    }

    // Waits up to two seconds for at least this many lines and then returns whatever has arrived.
    // That can be fewer or more, so callers assert the exact size before they index.
    std::vector<test::RecordingLogSink::Entry> authLines(std::size_t atLeast) {
        test::waitUntil([&] { return log.sink->lines(DiagnosticCategory::auth).size() >= atLeast; }, std::chrono::seconds(2));
        return log.sink->lines(DiagnosticCategory::auth);
    }

    // An unset key reads as an invalid QVariant and becomes nullopt. A key set to an empty string
    // would still count as present.
    std::optional<QString> accountKey() const {
        const QVariant value = defaults->value(vault->accountKey());
        return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
    }

    // Members are destroyed in reverse order, so the fixture lets go of the vault and the defaults
    // before the folder that holds the defaults file, and of the log sink last.
    test::ScopedRecordingSink log;
    test::TempFolder folder;
    // Optional because it can only be built in SetUp, from the name of the running test.
    std::optional<ServiceConfiguration> configuration;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<SessionVault> vault;
    std::optional<LoginKeychain> keychain;
};

// A vault call waits for the keyring without running the caller's event
// loop: queued calls, timers, deferred deletions and coroutine resumptions
// stay queued until the caller returns to its loop.
TEST_F(SessionVaultTest, NoQueuedEventRunsDuringAVaultCall) {
    std::vector<std::string> ran;
    // The queued call, the timer and the deferred deletion are all pending before the first vault
    // call, so a nested event loop in any of those calls would show up in the vector.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&ran] { ran.push_back("queued call"); }, Qt::QueuedConnection);
    QTimer::singleShot(0, [&ran] { ran.push_back("timer"); });
    auto* doomed = new QObject;
    QObject::connect(doomed, &QObject::destroyed, [&ran] { ran.push_back("deferred deletion"); });
    doomed->deleteLater();

    vault->save(session("u1"));
    EXPECT_EQ(vault->credential(), QStringLiteral("token-1"));
    EXPECT_EQ(keychain->read(QStringLiteral("u1")).status, LoginKeychain::success);
    EXPECT_EQ(keychain->remove(QStringLiteral("nobody")), LoginKeychain::itemNotFound);
    vault->clear();
    // The streamed front() is evaluated only when the expectation fails, which means the vector
    // has at least one element.
    EXPECT_TRUE(ran.empty()) << ran.front();

    // Proves that the three events really were pending; otherwise the check above could pass
    // because nothing had been queued. They also have to run before the test returns, since their
    // lambdas refer to the local vector.
    test::waitUntil([&] { return ran.size() == 3; }, std::chrono::seconds(5));
    EXPECT_EQ(ran.size(), 3u);
}

TEST_F(SessionVaultTest, ServiceNameIsTheBundleAndTheHashOfTheBase) {
    const QRegularExpression form(QStringLiteral("^com\\.dunmere\\.vellora\\.dev\\.session\\.[0-9a-f]{64}$"));
    EXPECT_TRUE(form.match(vault->service()).hasMatch()) << vault->service().toStdString();
    EXPECT_EQ(vault->accountKey(), vault->service() + QStringLiteral(".account"));
    // The fixture's address with one more path segment, showing that the same host and bundle
    // alone do not lead to the same service name.
    const ServiceConfiguration other(QStringLiteral("https://accounts.example.org/ServiceNameIsTheBundleAndTheHashOfTheBase/v/"),
                                     ServiceConfiguration::developmentBundleID, true);
    EXPECT_NE(SessionVault::serviceName(other), vault->service());
}

TEST_F(SessionVaultTest, SavedSessionIsRestoredByANewVault) {
    EXPECT_FALSE(vault->credential());
    vault->save(session("u1"));
    EXPECT_EQ(vault->credential(), QStringLiteral("token-1"));
    EXPECT_EQ(accountKey(), QStringLiteral("u1"));

    // Shares the defaults with the first vault but not its credential in memory, as after a
    // restart.
    SessionVault later(*configuration, defaults);
    EXPECT_FALSE(later.credential()); // the keyring is not read until restore
    const auto restored = later.restore();
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->token, QStringLiteral("token-1"));
    EXPECT_EQ(restored->user.email, QStringLiteral("a@example.com"));
    EXPECT_EQ(later.credential(), QStringLiteral("token-1"));

    // The exact count also shows that reading the credential logs nothing. Saving logs at notice,
    // restoring at info.
    const auto lines = authLines(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, QStringLiteral("Session saved to the Keychain"));
    EXPECT_EQ(lines[0].level, DiagnosticLevel::notice);
    EXPECT_EQ(lines[1].text, QStringLiteral("Saved session restored from the Keychain"));
    EXPECT_EQ(lines[1].level, DiagnosticLevel::info);
}

TEST_F(SessionVaultTest, WithoutAnAccountKeyNothingIsRestored) {
    // The item is valid and belongs to this service, but it is written without setting the account
    // key. Restore does not search the keyring for it: it returns nothing and logs nothing.
    ASSERT_EQ(keychain->write(QStringLiteral("u1"), encoded(session("u1"))), LoginKeychain::success);
    EXPECT_FALSE(vault->restore());
    EXPECT_FALSE(vault->credential());
    EXPECT_TRUE(log.sink->lines(DiagnosticCategory::auth).empty());
}

TEST_F(SessionVaultTest, AnAccountKeyWithoutItemRestoresNothingAndStays) {
    defaults->setValue(vault->accountKey(), QStringLiteral("ghost"));
    // A key that points to no item is treated as having no session, so restore returns empty
    // instead of throwing.
    EXPECT_FALSE(vault->restore());
    EXPECT_EQ(accountKey(), QStringLiteral("ghost"));
    const auto lines = authLines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, QStringLiteral("Saved session: none in the Keychain"));
}

// The data is planted as the item of u1, and the message is the error restore has to give for it.
struct SavedItemCase : test::NamedCase {
    QByteArray data;
    QString message;
};

class SessionVaultItems : public SessionVaultTest, public ::testing::WithParamInterface<SavedItemCase> {};

TEST_P(SessionVaultItems, UnusableItemsFailRestoreAndAreLeftInPlace) {
    defaults->setValue(vault->accountKey(), QStringLiteral("u1"));
    ASSERT_EQ(keychain->write(QStringLiteral("u1"), GetParam().data), LoginKeychain::success);
    // A failed restore changes nothing: no credential is set, and both the key and the item's
    // bytes stay as they were.
    EXPECT_EQ(failure([&] { vault->restore(); }).message(), GetParam().message);
    EXPECT_FALSE(vault->credential());
    EXPECT_EQ(accountKey(), QStringLiteral("u1"));
    EXPECT_EQ(keychain->read(QStringLiteral("u1")).data, GetParam().data);
}

const QString inconsistent = QStringLiteral("The saved account is inconsistent. Sign in again.");
const QString unreadable = QStringLiteral("The saved session could not be read. Sign in again.");

// The first row conflicts with the account key u1, the second with itself, as its user says t1 and
// its tenant t9. The last row has both a wrong user and a blank token and expects the inconsistent
// message, which fixes the order of the checks: the account is compared before the token is
// judged.
INSTANTIATE_TEST_SUITE_P(
    Items, SessionVaultItems,
    ::testing::Values(
        SavedItemCase{"anotherUser", QJsonDocument(session("u2").toJson()).toJson(QJsonDocument::Compact), inconsistent},
        SavedItemCase{"anotherTenant", QJsonDocument(session("u1", "token-1", "t9").toJson()).toJson(QJsonDocument::Compact),
                      inconsistent},
        SavedItemCase{"notJson", "not json", unreadable},
        SavedItemCase{"missingToken", R"({"expiresAt":"x","user":{"id":"u1","email":"e","tenantId":"t1"},
                                     "tenant":{"id":"t1","name":"n","plan":"p"}})",
                      unreadable},
        SavedItemCase{"tokenWithLineBreak", QJsonDocument(session("u1", "tok\nen").toJson()).toJson(QJsonDocument::Compact),
                      unreadable},
        SavedItemCase{"anotherUserWithABlankToken", QJsonDocument(session("u2", " ").toJson()).toJson(QJsonDocument::Compact),
                      inconsistent}),
    test::caseName);

TEST_F(SessionVaultTest, UnusableSessionsAreNeverSaved) {
    // Hides the namespace constant of the same name. On save the message speaks of the service's
    // answer, on restore of the saved account.
    const QString inconsistent = QStringLiteral("The service returned an inconsistent account.");
    const QString refused = unstorableToken;
    EXPECT_EQ(failure([&] { vault->save(session("u1", "token-1", "t2")); }).message(), inconsistent);
    EXPECT_EQ(failure([&] { vault->save(session("u1", "   ")); }).message(), refused);
    EXPECT_EQ(failure([&] {
                  // The literal is split so that the escape ends after 01. In one piece, the b
                  // would be read as another hex digit.
                  vault->save(session("u1", "a\x01"
                                            "b"));
              }).message(),
              refused);
    // The refused sessions leave no trace: no key, no credential and no item.
    EXPECT_FALSE(accountKey());
    EXPECT_FALSE(vault->credential());
    EXPECT_EQ(keychain->read(QStringLiteral("u1")).status, LoginKeychain::itemNotFound);
}

class SessionVaultTokens : public SessionVaultTest, public ::testing::WithParamInterface<test::BearerTokenCase> {};

// The vault keeps only a token the voice clients will send: one rule for all.
TEST_P(SessionVaultTokens, KeepsOnlyASendableToken) {
    AccountSession account = session("u1");
    account.token = GetParam().token;
    // A sendable token has to survive the whole round trip unchanged, through the keyring and into
    // a vault that has never seen it.
    if (GetParam().sendable) {
        vault->save(account);
        EXPECT_EQ(vault->credential(), GetParam().token);
        SessionVault later(*configuration, defaults);
        ASSERT_TRUE(later.restore());
        EXPECT_EQ(later.credential(), GetParam().token);
        return;
    }
    EXPECT_EQ(failure([&] { vault->save(account); }).message(), unstorableToken);
    EXPECT_FALSE(vault->credential());
    EXPECT_EQ(keychain->read(QStringLiteral("u1")).status, LoginKeychain::itemNotFound);
    // Nor is such a token restored from an item written by someone else.
    defaults->setValue(vault->accountKey(), QStringLiteral("u1"));
    ASSERT_EQ(keychain->write(QStringLiteral("u1"), encoded(account)), LoginKeychain::success);
    // The same token gets another message here than on save, because the fault is now in the saved
    // session and not in the service's answer.
    EXPECT_EQ(failure([&] { vault->restore(); }).message(), unreadable);
    EXPECT_FALSE(vault->credential());
}

INSTANTIATE_TEST_SUITE_P(Tokens, SessionVaultTokens, test::bearerTokenCases(), test::caseName);

TEST_F(SessionVaultTest, SavingAnotherAccountRemovesTheItemItReplaces) {
    vault->save(session("u1", "token-1"));
    vault->save(session("u1", "token-2")); // the same account: its data is replaced
    EXPECT_EQ(keychain->read(QStringLiteral("u1")).data, encoded(session("u1", "token-2")));

    // Changing the user moves the key to u2 and removes the item of u1, so the replaced account's
    // token does not stay in the keyring.
    vault->save(session("u2", "token-3"));
    EXPECT_EQ(accountKey(), QStringLiteral("u2"));
    EXPECT_EQ(vault->credential(), QStringLiteral("token-3"));
    EXPECT_EQ(keychain->read(QStringLiteral("u1")).status, LoginKeychain::itemNotFound);
    // The key reached the disk at once.
    EXPECT_EQ(UserDefaults::atPath(defaults->filePath())->value(vault->accountKey()).toString(), QStringLiteral("u2"));
    // A new vault follows the key to u2 and reads its item, so key and item agree after the
    // switch.
    EXPECT_EQ(SessionVault(*configuration, defaults).restore()->token, QStringLiteral("token-3"));
}

TEST_F(SessionVaultTest, ClearRemovesEverySessionItemTheKeyAndTheCredential) {
    // Planted without touching the account key, so the key cannot lead clear to this item. Clear
    // has to remove the service's other session items too, not just the current user's.
    ASSERT_EQ(keychain->write(QStringLiteral("earlier"), encoded(session("earlier"))), LoginKeychain::success);
    vault->save(session("u1"));
    vault->clear();
    EXPECT_FALSE(vault->credential());
    EXPECT_FALSE(accountKey());
    EXPECT_EQ(keychain->read(QStringLiteral("u1")).status, LoginKeychain::itemNotFound);
    EXPECT_EQ(keychain->read(QStringLiteral("earlier")).status, LoginKeychain::itemNotFound);
    EXPECT_FALSE(vault->restore());

    // Clearing again, and clearing when the item is already gone, both succeed.
    EXPECT_NO_THROW(vault->clear());
    // A key whose item does not exist: clear still has to drop the key and succeed.
    defaults->setValue(vault->accountKey(), QStringLiteral("gone"));
    vault->clear();
    EXPECT_FALSE(accountKey());
    const auto lines = authLines(3);
    // One save and three clears produce three lines, so one of the two clears that find no item
    // logs nothing.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].text, QStringLiteral("Session removed from the Keychain"));
    EXPECT_EQ(lines[2].text, QStringLiteral("Session removed from the Keychain"));
}

// Locks the default collection the way a screen lock does; the service
// does this without asking anything.
void lockKeyring() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Lock needs the object path of a collection, so the alias "default" is resolved first.
    QDBusMessage alias =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                                       QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    alias << QStringLiteral("default");
    const QDBusMessage collection = bus.call(alias);
    // An ASSERT leaves only this function. A failure is recorded, but the calling test continues.
    ASSERT_EQ(collection.type(), QDBusMessage::ReplyMessage);
    QDBusMessage lock =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                                       QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    // Lock takes an array of object paths, so even a single path has to be sent as a list of
    // QDBusObjectPath.
    lock << QVariant::fromValue(QList<QDBusObjectPath>{collection.arguments().constFirst().value<QDBusObjectPath>()});
    ASSERT_EQ(bus.call(lock).type(), QDBusMessage::ReplyMessage);
}

TEST_F(SessionVaultTest, LockedKeyringFailsEveryOperationWithoutAPrompt) {
    // Saved while the keyring is still open, so that there are a key, an item and a credential in
    // memory for the failing calls to leave alone.
    vault->save(session("u1"));
    lockKeyring();
    QElapsedTimer timer;
    timer.start();

    // A new vault has no credential yet, so the check after the failed restore shows that none was
    // set.
    SessionVault later(*configuration, defaults);
    EXPECT_EQ(failure([&] { later.restore(); }).message(), QStringLiteral("Unlock your login keyring to restore your account."));
    EXPECT_FALSE(later.credential());
    EXPECT_EQ(failure([&] { vault->save(session("u1", "token-2")); }).message(),
              QStringLiteral("Unlock your login keyring to save your session."));
    // The failed save must not put token-2 in memory, or the credential would differ from the
    // stored item.
    EXPECT_EQ(vault->credential(), QStringLiteral("token-1"));
    const CloudError cleared = failure([&] { vault->clear(); });
    EXPECT_EQ(cleared.message(), QStringLiteral("Unlock your login keyring to remove this session."));
    EXPECT_EQ(cleared.status(), 0);
    // A failed clear keeps the key and the credential.
    EXPECT_EQ(accountKey(), QStringLiteral("u1"));
    EXPECT_EQ(vault->credential(), QStringLiteral("token-1"));
    EXPECT_LT(timer.elapsed(), 3000); // nothing waited for a person

    // The first line comes from the save before the lock. The other three follow the order of the
    // failed calls: restore, save, clear.
    const auto lines = authLines(4);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].text, QStringLiteral("Saved session could not be read: Keychain status=-25308"));
    EXPECT_EQ(lines[2].text, QStringLiteral("Session could not be saved: Keychain status=-25308"));
    EXPECT_EQ(lines[3].text, QStringLiteral("Session could not be removed: Keychain status=-25308"));
    for (const auto& line : lines)
        EXPECT_EQ(line.level,
                  line.text.startsWith(QStringLiteral("Session saved")) ? DiagnosticLevel::notice : DiagnosticLevel::error);
}

const QString secrets = QStringLiteral("org.freedesktop.secrets");
const QString secretsPath = QStringLiteral("/org/freedesktop/secrets");
const QString secretService = QStringLiteral("org.freedesktop.Secret.Service");

// Calls a method on the service's root object and blocks until the answer arrives. D-Bus errors
// come back as a message too, so callers have to check for ReplyMessage before they read
// arguments.
QDBusMessage callSecrets(const QString& interface, const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(secrets, secretsPath, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

// A second collection, made and unlocked the way the desktop's keyring
// manager does it; empty when this keyring cannot make one.
std::optional<QDBusObjectPath> secondCollection() {
    // A "plain" session needs no key exchange, so its input is an empty string inside a variant.
    // The reply holds the output value first and the session's path second, which is why index 1
    // is read below.
    const QDBusMessage opened = callSecrets(secretService, QStringLiteral("OpenSession"),
                                            {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    if (opened.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    // Builds the Secret structure of the Secret Service interface: session path, parameters, value
    // and content type, in that order. The parameters stay empty because a plain session does not
    // encrypt.
    QDBusArgument password;
    password.beginStructure();
    password << opened.arguments().at(1).value<QDBusObjectPath>() << QByteArray() << QByteArray("second")
             << QStringLiteral("text/plain");
    password.endStructure();
    // This interface belongs to GNOME Keyring. A service without it answers with an error, which
    // becomes nullopt and lets the test skip instead of fail.
    const QDBusMessage created = callSecrets(
        QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"), QStringLiteral("CreateWithMasterPassword"),
        {QVariant::fromValue(QVariantMap{{QStringLiteral("org.freedesktop.Secret.Collection.Label"), QStringLiteral("second")}}),
         QVariant::fromValue(password)});
    if (created.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    return created.arguments().at(0).value<QDBusObjectPath>();
}

// Decides where new items go, since the test below relies on a write landing in the collection
// behind this alias. Returns false if the service refuses the change.
bool setDefaultCollection(const QDBusObjectPath& collection) {
    return callSecrets(secretService, QStringLiteral("SetAlias"), {QStringLiteral("default"), QVariant::fromValue(collection)})
               .type()
           == QDBusMessage::ReplyMessage;
}

TEST_F(SessionVaultTest, AnItemBehindAnotherLockedCollectionIsReportedWithoutAPrompt) {
    // Remembers the original default collection, so that the alias can be pointed back to it after
    // the item is written.
    const QDBusMessage login = callSecrets(secretService, QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    ASSERT_EQ(login.type(), QDBusMessage::ReplyMessage);
    const auto second = secondCollection();
    if (!second) VELLORA_SKIP_MISSING("this keyring cannot make a second collection");
    // The saved item lives in the second collection, which is then locked
    // while the default collection stays open.
    ASSERT_TRUE(setDefaultCollection(*second));
    // Has to happen while the alias names the second collection and before that collection is
    // locked.
    ASSERT_EQ(keychain->write(QStringLiteral("u1"), encoded(session("u1"))), LoginKeychain::success);
    // With the open collection as the default again, looking only at the default's lock state
    // would not reveal that the item is out of reach.
    ASSERT_TRUE(setDefaultCollection(login.arguments().constFirst().value<QDBusObjectPath>()));
    ASSERT_EQ(callSecrets(secretService, QStringLiteral("Lock"), {QVariant::fromValue(QList<QDBusObjectPath>{*second})}).type(),
              QDBusMessage::ReplyMessage);
    // Writing through the keychain does not set the account key. Without it, restore would return
    // empty instead of reporting the lock.
    defaults->setValue(vault->accountKey(), QStringLiteral("u1"));

    EXPECT_EQ(failure([&] { vault->restore(); }).message(), QStringLiteral("Unlock your login keyring to restore your account."));
    EXPECT_EQ(failure([&] { vault->clear(); }).message(), QStringLiteral("Unlock your login keyring to remove this session."));
    EXPECT_EQ(accountKey(), QStringLiteral("u1"));
    // The item was planted without save, so the log holds just the two failures.
    const auto lines = authLines(2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, QStringLiteral("Saved session could not be read: Keychain status=-25308"));
    EXPECT_EQ(lines[1].text, QStringLiteral("Session could not be removed: Keychain status=-25308"));
}

} // namespace
} // namespace vellora
