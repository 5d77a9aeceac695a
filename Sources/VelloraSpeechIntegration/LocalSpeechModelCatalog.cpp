/*
 * Derives each model's download address and installed name from its record and the pinned host,
 * repository and revision, and decides whether a list of records may be used. The two built-in
 * records are built once and handed out by reference. validate() is the gate a list passes before
 * a store works with it, and it stops at the first rule broken. The language list at the end feeds
 * both isSupported() and the runtime's language handling.
 */
#include "VelloraSpeechIntegration/LocalSpeechModelCatalog.h"

#include "VelloraSpeechIntegration/LocalSpeechError.h"
#include "VelloraSpeechIntegration/SpeechFiles.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace vellora {

QUrl LocalSpeechModel::source() const { return QUrl(sourceText()); }

QString LocalSpeechModel::sourceText() const {
    return QStringLiteral("https://") + LocalSpeechModelCatalog::host() + QLatin1Char('/') + LocalSpeechModelCatalog::repository()
           + QStringLiteral("/resolve/") + LocalSpeechModelCatalog::revision() + QLatin1Char('/') + fileName;
}

QString LocalSpeechModel::installedName() const { return sha256 + QLatin1Char('-') + fileName; }

void LocalSpeechModel::verify(const QString& path) const { SpeechFiles::verify(path, *this); }

// Hashes the same fields that the defaulted operator== compares, so equal records hash alike.
std::size_t qHash(const LocalSpeechModel& model, std::size_t seed) noexcept {
    return qHashMulti(seed, model.id, model.name, model.detail, model.fileName, model.bytes, model.sha256);
}

namespace LocalSpeechModelCatalog {

QString host() { return QString::fromLatin1(modelHost); }
QString repository() { return QString::fromLatin1(repositoryOwner) + QStringLiteral("/whisper.cpp"); }
QString revision() { return QString::fromLatin1(revisionText); }

QUrl sourceURL() {
    return QUrl(QStringLiteral("https://") + host() + QLatin1Char('/') + repository() + QStringLiteral("/blob/") + revision()
                + QStringLiteral("/README.md"));
}

QUrl licenseURL() { return QUrl(QStringLiteral("https://github.com/openai/whisper/blob/v20231117/LICENSE")); }

const LocalSpeechModel& fast() {
    static const LocalSpeechModel model{QStringLiteral("tiny"),
                                        QStringLiteral("Fast"),
                                        QStringLiteral("Smaller download. Good for quick notes."),
                                        QStringLiteral("ggml-tiny.bin"),
                                        77691713,
                                        QStringLiteral("be07e048e1e599ad46341c8d2a135645097a538221678b7acdd1b1919c6e1b21")};
    return model;
}

const LocalSpeechModel& balanced() {
    static const LocalSpeechModel model{QStringLiteral("base"),
                                        QStringLiteral("Balanced"),
                                        QStringLiteral("Larger model. May improve accuracy."),
                                        QStringLiteral("ggml-base.bin"),
                                        147951465,
                                        QStringLiteral("60ed5bc3dd14eea856493d334349b405782ddcaf0028d4b5df4088345fba2efe")};
    return model;
}

const QList<LocalSpeechModel>& models() {
    static const QList<LocalSpeechModel> list{fast(), balanced()};
    return list;
}

const LocalSpeechModel& defaultModel() { return fast(); }

// An unknown id gives an empty result rather than the default model, so the caller decides on the
// fallback.
std::optional<LocalSpeechModel> model(const QString& id) {
    if (id == fast().id) return fast();
    if (id == balanced().id) return balanced();
    return std::nullopt;
}

namespace {

// Comparing code units against ASCII ranges refuses uppercase letters and non-ASCII digits, which
// QChar's own digit test would let through.
bool isLowerHex(const QString& text, qsizetype length) {
    if (text.size() != length) return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f'))) return false;
    }
    return true;
}

[[noreturn]] void refuse() { throw LocalSpeechError(LocalSpeechError::Kind::invalidCatalog); }

} // namespace

void validate(const QList<LocalSpeechModel>& list) {
    // The store falls back to the first record of its list, so an empty one must not get past
    // here.
    if (list.isEmpty()) refuse();
    // Sets drop duplicates, so a smaller count reveals one: two records with id "tiny" leave 1 id
    // against a list of 2. The store keys its proven files by id, so ids must be unique.
    QSet<QString> ids, names;
    for (const auto& m : list) {
        ids.insert(m.id);
        names.insert(m.fileName);
    }
    if (ids.size() != list.size()) refuse();
    if (names.size() != list.size()) refuse();
    if (!isLowerHex(revision(), 40)) refuse();
    // \A and \z tie the pattern to the whole name. "ggml-tiny.bin" passes; a slash, an uppercase
    // letter or a second dot fails, so the name cannot lead out of the models folder.
    static const QRegularExpression pattern(QStringLiteral("\\A(?:ggml-[a-z0-9]+(-[a-z0-9]+)*\\.bin)\\z"));
    for (const auto& m : list) {
        // Both ends are allowed. The upper one also keeps three times the size, which the store
        // computes for its space check, far inside 64 bits.
        if (m.bytes < 1025 || m.bytes > 999999999) refuse();
        if (!isLowerHex(m.sha256, 64)) refuse();
        if (!pattern.match(m.fileName).hasMatch()) refuse();
        if (m.fileName.contains(QStringLiteral(".en."))) refuse();
        if (m.id.isEmpty() || m.name.isEmpty()) refuse();
        const QString text = m.sourceText();
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != QStringLiteral("https")) refuse();
        // A user name before an "@" would make the visible start of the address differ from the
        // real host, so both are checked on the parsed address.
        if (url.host(QUrl::FullyEncoded) != host() || !url.userName().isEmpty()) refuse();
        // Repeats the form built by sourceText(). The two must change together, or every list is
        // refused and no store can be constructed.
        if (text
            != QStringLiteral("https://") + host() + QLatin1Char('/') + repository() + QStringLiteral("/resolve/") + revision()
                   + QLatin1Char('/') + m.fileName)
            refuse();
    }
}

} // namespace LocalSpeechModelCatalog

namespace LocalSpeechLanguages {

QString automatic() { return QStringLiteral("auto"); }

const QStringList& codes() {
    static const QStringList list =
        QStringLiteral(
            "en zh de es ru ko fr ja pt tr pl ca nl ar sv it id hi fi vi he uk el ms cs ro da hu ta no th ur hr bg lt la "
            "mi ml cy sk te fa lv bn sr az sl kn et mk br eu is hy ne mn bs kk sq sw gl mr pa si km sn yo so af oc ka be "
            "tg sd gu am yi lo uz fo ht ps tk nn mt sa lb my bo tl mg as tt haw ln ha ba jw su")
            .split(QLatin1Char(' '));
    return list;
}

// Exact and case-sensitive: "en" is supported, "EN" is not. "auto" is not among the codes either,
// so callers must handle it first.
bool isSupported(const QString& code) {
    static const QSet<QString> set(codes().begin(), codes().end());
    return set.contains(code);
}

} // namespace LocalSpeechLanguages

} // namespace vellora
