/*
 * Keeps two JSON lists on disk, one of sessions and one of openings, through shared templates that
 * load a whole list, alter it in memory and save it again. Codec supplies the key and the JSON
 * form of each record type, so both lists follow the same rules. An opening is recorded when sent,
 * then either removed once answered or left for pendingOpenings. The only state held between
 * calls, besides the paths, is the set of operations in flight.
 */
#include "VelloraProduct/Models/CloudVoice/CloudVoiceOpenSessions.h"

#include "VelloraDiagnostics/DiagnosticLog.h"
#include "VelloraRealtimeVoiceIntegration/VoiceCloudFailure.h"
#include "VelloraSupport/Error.h"
#include "VelloraSupport/InternetDateTime.h"
#include "VelloraSupport/PrivateFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <stdexcept>

namespace vellora {

using namespace Qt::StringLiterals;

namespace {

const DiagnosticLog& ledgerLog() {
    static const DiagnosticLog log{DiagnosticCategory::cloud};
    return log;
}

// A field that is missing or of the wrong type makes the whole file unreadable.
struct Unreadable : std::runtime_error {
    Unreadable() : std::runtime_error("unreadable ledger record") {}
};

// A missing key gives an undefined value, which isString() refuses as well; an empty string
// passes.
QString text(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString()) throw Unreadable();
    return v.toString();
}

// Only an absent key means no value. A key that is present with null or another type still throws,
// so writers must leave the key out.
std::optional<QString> optionalText(const QJsonObject& o, const char* key) {
    if (!o.contains(QLatin1String(key))) return std::nullopt;
    return text(o, key);
}

qint64 integer(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble()) throw Unreadable();
    const double d = v.toDouble();
    // JSON numbers arrive as doubles, so 3.0 passes and 1.5 throws. The bound is 2 to the power
    // 53, beyond which a double can no longer hold every whole number.
    if (d != std::floor(d) || std::abs(d) > 9.007199254740992e15) throw Unreadable();
    return static_cast<qint64>(d);
}

std::optional<double> optionalNumber(const QJsonObject& o, const char* key) {
    if (!o.contains(QLatin1String(key))) return std::nullopt;
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble()) throw Unreadable();
    return v.toDouble();
}

// Only UTC with whole seconds and "Z" reads back.
QDateTime date(const QJsonObject& o, const char* key) {
    const QString value = text(o, key);
    if (!value.endsWith(u'Z')) throw Unreadable();
    const auto parsed = InternetDateTime::parse(value, InternetDateTime::Fraction::forbidden);
    if (!parsed) throw Unreadable();
    return *parsed;
}

std::optional<QDateTime> optionalDate(const QJsonObject& o, const char* key) {
    if (!o.contains(QLatin1String(key))) return std::nullopt;
    return date(o, key);
}

// Must keep producing the form that date() accepts, because one refused date discards the whole
// list at the next load.
QString dateText(const QDateTime& d) { return InternetDateTime::formatWholeSeconds(d); }

// Declared without a body, so using the templates below with a record type that has no
// specialization fails to compile.
template <typename Record>
struct Codec;

template <>
struct Codec<CloudVoiceOpenSessions::Entry> {
    static const QString& key(const CloudVoiceOpenSessions::Entry& e) { return e.sessionID; }
    // The keys here and in write() must stay in step: a required key that write() omits would make
    // every saved list unreadable.
    static CloudVoiceOpenSessions::Entry read(const QJsonObject& o) {
        CloudVoiceOpenSessions::Entry e;
        e.sessionID = text(o, "sessionID");
        e.kind = text(o, "kind");
        e.tenantID = text(o, "tenantID");
        e.userID = text(o, "userID");
        e.openedAt = date(o, "openedAt");
        e.reservedSeconds = integer(o, "reservedSeconds");
        e.reservedCredits = integer(o, "reservedCredits");
        e.startedAt = optionalDate(o, "startedAt");
        e.lastSeenAt = date(o, "lastSeenAt");
        e.measuredSeconds = optionalNumber(o, "measuredSeconds");
        e.providerSeconds = optionalNumber(o, "providerSeconds");
        e.reason = optionalText(o, "reason");
        e.failedCloses = integer(o, "failedCloses");
        return e;
    }
    static QJsonObject write(const CloudVoiceOpenSessions::Entry& e) {
        QJsonObject o{{u"sessionID"_s, e.sessionID},
                      {u"kind"_s, e.kind},
                      {u"tenantID"_s, e.tenantID},
                      {u"userID"_s, e.userID},
                      {u"openedAt"_s, dateText(e.openedAt)},
                      {u"reservedSeconds"_s, e.reservedSeconds},
                      {u"reservedCredits"_s, e.reservedCredits},
                      {u"lastSeenAt"_s, dateText(e.lastSeenAt)},
                      {u"failedCloses"_s, e.failedCloses}};
        // Empty optionals are left out rather than written as null, which the optional readers
        // would refuse.
        if (e.startedAt) o.insert(u"startedAt"_s, dateText(*e.startedAt));
        if (e.measuredSeconds) o.insert(u"measuredSeconds"_s, *e.measuredSeconds);
        if (e.providerSeconds) o.insert(u"providerSeconds"_s, *e.providerSeconds);
        if (e.reason) o.insert(u"reason"_s, *e.reason);
        return o;
    }
};

template <>
struct Codec<CloudVoiceOpenSessions::Opening> {
    static const QString& key(const CloudVoiceOpenSessions::Opening& o) { return o.operationID; }
    static CloudVoiceOpenSessions::Opening read(const QJsonObject& o) {
        // The values follow the declaration order of Opening. Most are strings, so reordering the
        // fields there without changing this list would swap values and still compile.
        return {text(o, "operationID"), text(o, "kind"),   text(o, "tenantID"),
                text(o, "userID"),      date(o, "sentAt"), integer(o, "failedCloses")};
    }
    static QJsonObject write(const CloudVoiceOpenSessions::Opening& o) {
        return QJsonObject{{u"operationID"_s, o.operationID}, {u"kind"_s, o.kind},
                           {u"tenantID"_s, o.tenantID},       {u"userID"_s, o.userID},
                           {u"sentAt"_s, dateText(o.sentAt)}, {u"failedCloses"_s, o.failedCloses}};
    }
};

// Unreadable, missing, linked or oversized files read as empty; only a
// decoding failure is logged.
template <typename Record>
std::vector<Record> load(const QString& path) {
    std::optional<QByteArray> bytes;
    try {
        bytes = files::readPrivateFile(path, CloudVoiceOpenSessions::maximumFileBytes);
    } catch (const std::exception&) {
        return {};
    }
    if (!bytes) return {};
    std::vector<Record> records;
    try {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
        if (error.error != QJsonParseError::NoError || !document.isArray()) throw Unreadable();
        for (const QJsonValue& value : document.array()) {
            if (!value.isObject()) throw Unreadable();
            // A single bad record throws out of the loop and the records already read are dropped
            // too, so callers get either the full list or an empty one.
            records.push_back(Codec<Record>::read(value.toObject()));
        }
    } catch (const Unreadable&) {
        ledgerLog().error("Cloud voice open-session list could not be read; starting a new one");
        return {};
    }
    return records;
}

// QJsonObject keeps its keys sorted, so the compact form is the sorted one.
template <typename Record>
void save(const std::vector<Record>& records, const QString& path) {
    // Folder, encoding and write errors all end in the catch below, so callers cannot tell that a
    // change was not stored. The list on disk is replaced only at commit().
    try {
        files::ensurePrivateFolder(QFileInfo(path).absolutePath());
        QJsonArray array;
        for (const Record& record : records) array.append(Codec<Record>::write(record));
        files::AtomicFile file(path);
        file.write(QJsonDocument(array).toJson(QJsonDocument::Compact));
        file.commit();
    } catch (const std::exception& error) {
        ledgerLog().error("Cloud voice open-session list could not be saved: ", ErrorValue(error, false));
    }
}

// Adds a record or replaces the one with the same key. A replaced record moves to the end: with A
// and B stored, recording A again leaves B, A, so B is now the first to go when the list is full.
template <typename Record>
void record(const QString& path, const Record& added) {
    std::vector<Record> records = load<Record>(path);
    std::erase_if(records, [&](const Record& r) { return Codec<Record>::key(r) == Codec<Record>::key(added); });
    records.push_back(added);
    // Drops from the front, where the records stored longest ago are. With a limit of 100, a list
    // of 101 loses its first one.
    if (records.size() > std::size_t(CloudVoiceOpenSessions::maximumRecords))
        records.erase(records.begin(), records.end() - CloudVoiceOpenSessions::maximumRecords);
    save(records, path);
}

template <typename Record>
void remove(const QString& path, const QString& key) {
    std::vector<Record> records = load<Record>(path);
    // Saves only if something was erased, so an unknown key, or a list that read as empty, leaves
    // the file untouched.
    if (std::erase_if(records, [&](const Record& r) { return Codec<Record>::key(r) == key; }) > 0) save(records, path);
}

template <typename Record>
void change(const QString& path, const QString& key, const std::function<void(Record&)>& edit) {
    std::vector<Record> records = load<Record>(path);
    auto it = std::find_if(records.begin(), records.end(), [&](const Record& r) { return Codec<Record>::key(r) == key; });
    // An unknown key is ignored and never creates a record, so a late update cannot bring back a
    // session that was already finished.
    if (it == records.end()) return;
    edit(*it);
    save(records, path);
}

template <typename Record>
std::optional<Record> first(const QString& path, const QString& key) {
    // The loaded list is a temporary that lives until the loop ends, which is why the match can be
    // moved out of it.
    for (Record& r : load<Record>(path))
        if (Codec<Record>::key(r) == key) return std::move(r);
    return std::nullopt;
}

// Both ids must match, so a user's records under another tenant stay out.
template <typename Record>
std::vector<Record> ofAccount(std::vector<Record> records, const QString& tenantID, const QString& userID) {
    std::erase_if(records, [&](const Record& r) { return r.tenantID != tenantID || r.userID != userID; });
    return records;
}

} // namespace

// A measured value wins. Otherwise the span from start to last sighting counts: started at
// 12:00:00 and last seen at 12:01:30 gives 90. A session that never started reports 0.
double CloudVoiceOpenSessions::Entry::reportedSeconds() const {
    if (measuredSeconds) return *measuredSeconds;
    if (!startedAt) return 0;
    const double seconds = double(startedAt->msecsTo(lastSeenAt)) / 1000.0;
    // The wall clock can be set back between the two dates; a negative span then counts as 0.
    return std::isnan(seconds) || seconds < 0 ? 0 : seconds;
}

// The file paths are built from m_directory, not from the parameter, which has been moved from by
// then. This relies on m_directory being declared before them.
CloudVoiceOpenSessions::CloudVoiceOpenSessions(QString directory)
    : m_directory(std::move(directory)), m_file(QDir(m_directory).filePath(u"open-sessions.json"_s)),
      m_openingsFile(QDir(m_directory).filePath(u"open-openings.json"_s)) {}

void CloudVoiceOpenSessions::openingSent(const Opening& opening) {
    // This set lives in memory only. After a restart it is empty, so an opening recorded by an
    // earlier process shows up in pendingOpenings.
    m_inFlight.insert(opening.operationID);
    record(m_openingsFile, opening);
}

void CloudVoiceOpenSessions::openingAnswered(const QString& operationID) {
    m_inFlight.remove(operationID);
    remove<Opening>(m_openingsFile, operationID);
}

void CloudVoiceOpenSessions::openingFailed(const QString& operationID, const std::exception& error) {
    // Any other exception type tells nothing about whether the service opened a session, so it
    // takes the keeping path.
    const auto* failure = dynamic_cast<const VoiceCloudFailure*>(&error);
    if (failure && failure->openedNothing())
        openingAnswered(operationID);
    else
        openingUnanswered(operationID);
}

void CloudVoiceOpenSessions::openingUnanswered(const QString& operationID) {
    // The record stays in the file; dropping the id from the set is what makes pendingOpenings
    // list it.
    m_inFlight.remove(operationID);
    ledgerLog().error("Cloud voice opening kept for a later close: its answer did not arrive");
}

void CloudVoiceOpenSessions::opened(const Entry& entry) { record(m_file, entry); }

void CloudVoiceOpenSessions::finished(const QString& sessionID) { remove<Entry>(m_file, sessionID); }

std::vector<CloudVoiceOpenSessions::Entry> CloudVoiceOpenSessions::pending(const QString& tenantID, const QString& userID) const {
    return ofAccount(entries(), tenantID, userID);
}

std::vector<CloudVoiceOpenSessions::Opening> CloudVoiceOpenSessions::pendingOpenings(const QString& tenantID,
                                                                                     const QString& userID) const {
    std::vector<Opening> result = ofAccount(openings(), tenantID, userID);
    // Only this list hides operations in flight; openings() and opening() still return them.
    std::erase_if(result, [&](const Opening& o) { return m_inFlight.contains(o.operationID); });
    return result;
}

// The edit runs on a freshly loaded copy, within this call, and the list is saved right after it.
void CloudVoiceOpenSessions::update(const QString& sessionID, const std::function<void(Entry&)>& edit) {
    change<Entry>(m_file, sessionID, edit);
}

void CloudVoiceOpenSessions::updateOpening(const QString& operationID, const std::function<void(Opening&)>& edit) {
    change<Opening>(m_openingsFile, operationID, edit);
}

std::vector<CloudVoiceOpenSessions::Entry> CloudVoiceOpenSessions::entries() const { return load<Entry>(m_file); }
std::vector<CloudVoiceOpenSessions::Opening> CloudVoiceOpenSessions::openings() const { return load<Opening>(m_openingsFile); }

std::optional<CloudVoiceOpenSessions::Entry> CloudVoiceOpenSessions::entry(const QString& sessionID) const {
    return first<Entry>(m_file, sessionID);
}

std::optional<CloudVoiceOpenSessions::Opening> CloudVoiceOpenSessions::opening(const QString& operationID) const {
    return first<Opening>(m_openingsFile, operationID);
}

} // namespace vellora
