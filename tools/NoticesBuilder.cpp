// Builds the notices shipped with the application and their manifest from
// the list of libraries the build uses: each library's Debian copyright file
// and the common licence texts it cites. A library whose copyright file is
// missing, does not state the listed licence, or cites a licence text that
// is not there fails the build.
//
//   vellora-notices <libraries.txt> <doc folder> <common-licenses folder> <output folder>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

struct Library {
    QString package;
    QString use;
    QString name;
    QString licence;
    QString evidence;
};

// Callers rely on this never returning: they go on to use the file or value they have just tested
// without another check.
[[noreturn]] void fail(const QString& sentence) {
    std::fprintf(stderr, "vellora-notices: %s\n", qPrintable(sentence));
    std::exit(1);
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read %1").arg(path));
    return file.readAll();
}

// QSaveFile writes to a temporary file and puts it in place on commit, so a failed or short write
// leaves an earlier file as it was.
void write(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail(QStringLiteral("cannot write %1").arg(path));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 5)
        fail(QStringLiteral("usage: vellora-notices <list> <doc folder> <common-licenses folder> <output folder>"));
    const QDir docs(arguments[2]);
    const QDir commonLicences(arguments[3]);
    const QDir output(arguments[4]);

    QString updated;
    QList<Library> libraries;
    static const QRegularExpression datePattern(QStringLiteral("^#\\s*updated:\\s*(\\d{4}-\\d{2}-\\d{2})\\s*$"));
    for (const QString& raw : QString::fromUtf8(readAll(arguments[1])).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // The date stands in a "#" line, so it has to be matched before such lines are skipped. If
        // several lines match, the last one counts.
        if (const auto match = datePattern.match(line); match.hasMatch()) updated = match.captured(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        QStringList fields = line.split(QLatin1Char('|'));
        for (auto& field : fields) field = field.trimmed();
        // A line needs four bars even when its last field is empty. "libfoo | shipped | Foo | MIT
        // |" splits into five fields, and the empty fifth makes "MIT" the evidence as well.
        if (fields.size() != 5 || (fields[1] != QLatin1String("shipped") && fields[1] != QLatin1String("build-only")))
            fail(QStringLiteral("malformed line: %1").arg(line));
        libraries.append({fields[0], fields[1], fields[2], fields[3], fields[4].isEmpty() ? fields[3] : fields[4]});
    }
    if (updated.isEmpty()) fail(QStringLiteral("the list has no \"# updated: yyyy-MM-dd\" line"));
    if (libraries.isEmpty()) fail(QStringLiteral("the list names no library"));

    // The last character may not be a dot or hyphen, which keeps a sentence's full stop out of the
    // name: "common-licenses/GPL-2." yields "GPL-2", while "LGPL-2.1" is kept whole.
    static const QRegularExpression cited(QStringLiteral("/usr/share/common-licenses/([A-Za-z0-9.+-]+[A-Za-z0-9+])"));
    QByteArray notices = "Third-party notices of Vellora\n\nVellora includes the open-source software below. "
                         "Each section gives the library, its licence as its copyright file states it, and that "
                         "file in full; the licence texts the files cite follow at the end.\n";
    QStringList citedLicences;
    // Two passes over the list put the shipped libraries first; within each group the list's own
    // order is kept.
    for (const QString& use : {QStringLiteral("shipped"), QStringLiteral("build-only")}) {
        notices +=
            use == QLatin1String("shipped") ? "\n\nLIBRARIES SHIPPED WITH VELLORA\n" : "\n\nBUILD AND TEST TOOLS (not shipped)\n";
        for (const Library& library : libraries) {
            if (library.use != use) continue;
            const QString copyrightPath = docs.filePath(library.package + QStringLiteral("/copyright"));
            const QString copyright = QString::fromUtf8(readAll(copyrightPath));
            // A plain, case-sensitive search: the evidence must appear exactly as listed, with the
            // same spacing.
            if (!copyright.contains(library.evidence))
                fail(QStringLiteral("%1 does not state \"%2\"").arg(copyrightPath, library.evidence));
            for (auto it = cited.globalMatch(copyright); it.hasNext();) {
                const QString name = it.next().captured(1);
                // Checked while the citing file is still known, so the message can name it.
                if (!commonLicences.exists(name))
                    fail(QStringLiteral("%1 cites %2, which is missing").arg(copyrightPath, commonLicences.filePath(name)));
                // A text cited by several libraries is printed once.
                if (!citedLicences.contains(name)) citedLicences.append(name);
            }
            notices += "\n==============================================================================\n";
            notices += (library.name + QStringLiteral(" (Debian package ") + library.package + QStringLiteral(")\nLicence: ")
                        + library.licence + QLatin1Char('\n'))
                           .toUtf8();
            notices += "==============================================================================\n\n";
            notices += copyright.toUtf8();
            // Gives a file without a final newline one, so the next heading starts on its own
            // line.
            if (!notices.endsWith('\n')) notices += '\n';
        }
    }
    // Sorting makes the order of the texts independent of which library cites them first.
    citedLicences.sort();
    if (!citedLicences.isEmpty()) notices += "\n\nLICENCE TEXTS CITED ABOVE\n";
    for (const QString& name : citedLicences) {
        notices += "\n==============================================================================\n";
        notices += (QStringLiteral("/usr/share/common-licenses/") + name + QLatin1Char('\n')).toUtf8();
        notices += "==============================================================================\n\n";
        notices += readAll(commonLicences.filePath(name));
        if (!notices.endsWith('\n')) notices += '\n';
    }

    // Creates the folder with any missing parents, and succeeds when it already exists.
    if (!output.mkpath(QStringLiteral("."))) fail(QStringLiteral("cannot make %1").arg(output.path()));
    // The hash and the length describe `notices` as it stands here, so nothing may be added to it
    // between this point and the write.
    QJsonObject manifest{{QStringLiteral("schema_version"), 1},
                         {QStringLiteral("updated"), updated},
                         {QStringLiteral("notices_sha256"),
                          QString::fromLatin1(QCryptographicHash::hash(notices, QCryptographicHash::Sha256).toHex())},
                         {QStringLiteral("notices_bytes"), qint64(notices.size())}};
    // The manifest is written second, so a new one appears only once the notices it describes are
    // in place.
    write(output.filePath(QStringLiteral("NOTICES.txt")), notices);
    write(output.filePath(QStringLiteral("manifest.json")), QJsonDocument(manifest).toJson(QJsonDocument::Indented));
    return 0;
}
