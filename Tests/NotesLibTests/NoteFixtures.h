#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace notes::test {

// A complete note as the service sends it.
inline QJsonObject noteObject(const QString& id = QStringLiteral("n1")) {
    QJsonObject object = QJsonDocument::fromJson(R"({
        "id": "n1", "tenantId": "t1", "clientId": "c1", "slug": "first-note",
        "title": "First", "bodyMarkdown": "# Hello\n", "frontmatterJson": {"k": [1, 2.5, "x"], "n": null},
        "folder": "Inbox", "labels": ["b", "a"], "pinned": true, "archived": false, "revision": 3,
        "contentHash": "h", "source": "api", "agentProvenanceJson": {}, "createdAt": "2026-01-01T00:00:00Z",
        "updatedAt": "2026-01-02T00:00:00.5Z"})")
                             .object();
    object.insert(QStringLiteral("id"), id);
    return object;
}

inline QByteArray text(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

} // namespace notes::test
