#include "VelloraProduct/qml/Design/SymbolCatalog.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <memory>

namespace vellora::design {

namespace {

const QString symbolFolder = QStringLiteral(":/qt/qml/Vellora/Design/symbols");

} // namespace

QStringList symbolNames() {
    QStringList names;
    const QStringList files = QDir(symbolFolder).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (const QString& file : files) names.append(file.chopped(4));
    return names;
}

QString symbolResourcePath(const QString& name) { return symbolFolder + QLatin1Char('/') + name + QStringLiteral(".svg"); }

bool hasSymbol(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/'))) return false;
    return QFile::exists(symbolResourcePath(name));
}

QImage renderSymbol(const QString& name, const QSize& size, const QColor& color) {
    if (!hasSymbol(name) || size.isEmpty()) return {};
    // Parsed once per name and per thread: painted items may be drawn on the
    // scene graph's render thread.
    thread_local QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    std::shared_ptr<QSvgRenderer>& renderer = renderers[name];
    if (!renderer) {
        QFile file(symbolResourcePath(name));
        if (!file.open(QIODevice::ReadOnly)) return {};
        // Some symbolic icons draw a part at partial opacity; a symbol here
        // is one solid colour, whose opacity the caller chooses.
        QByteArray svg = file.readAll();
        static const QRegularExpression opacity(QStringLiteral("\\s(fill-opacity|stroke-opacity|opacity)=\"[^\"]*\""));
        svg = QString::fromUtf8(svg).remove(opacity).toUtf8();
        renderer = std::make_shared<QSvgRenderer>(svg);
    }
    if (!renderer->isValid()) return {};

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    // Symbolic icons are one shape in one colour: keep the shape, take ours.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    return image;
}

} // namespace vellora::design
