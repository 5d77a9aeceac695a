#pragma once

#include "VelloraProduct/Presenters/About/AcknowledgementsDocument.h"
#include "VelloraProduct/Presenters/About/ProductAboutVersion.h"

#include <QLocale>
#include <QObject>
#include <QUrl>
#include <qqmlintegration.h>

namespace vellora {

// What the acknowledgements window shows: the verified notices (none when
// loading or verification failed, whatever the case), the version, and the
// texts computed from them. Built anew each time the window is filled.
// Main thread.
class AcknowledgementsContent : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by ProductAboutWindows")
    Q_PROPERTY(bool hasDocument READ hasDocument CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QString lastUpdated READ lastUpdated CONSTANT)
    Q_PROPERTY(QString displayAddress READ displayAddress CONSTANT)
    Q_PROPERTY(QString missingMessage READ missingMessage CONSTANT)
    Q_PROPERTY(QUrl webPage READ webPage CONSTANT)
public:
    // Loads Licenses/NOTICES.txt and Licenses/manifest.json of `resources`
    // (the installed share/vellora folder).
    AcknowledgementsContent(const QString& resources, ProductAboutVersion version, QObject* parent = nullptr);
    AcknowledgementsContent(std::optional<AcknowledgementsDocument> document, ProductAboutVersion version,
                            QObject* parent = nullptr);

    const std::optional<AcknowledgementsDocument>& document() const noexcept { return m_document; }
    bool hasDocument() const noexcept { return m_document.has_value(); }
    QString text() const { return m_document ? m_document->text : QString(); }

    // "Last updated January 31, 2025 · Vellora 1.2 (34)": the date in the
    // locale's long style, read and shown in UTC so the day never moves.
    QString lastUpdatedLine(const QLocale& locale) const;
    QString lastUpdated() const { return lastUpdatedLine(QLocale()); }

    static QUrl webPage();
    static QString displayAddress();
    static QString missingMessage();

    // Where a search for `query` lands from `from`, forwards or backwards,
    // wrapping; -1 when nowhere.
    Q_INVOKABLE int findIn(const QString& query, int from, bool backwards) const;

private:
    std::optional<AcknowledgementsDocument> m_document;
    ProductAboutVersion m_version;
};

} // namespace vellora
