#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// The menu-bar glyph as a QML item: the idle or the recording look, drawn
// from its SVG document in `color`.
class MenuBarGlyphItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(MenuBarGlyph)
    Q_PROPERTY(bool recording READ recording WRITE setRecording NOTIFY recordingChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QString accessibleDescription READ accessibleDescription NOTIFY recordingChanged)
public:
    explicit MenuBarGlyphItem(QQuickItem* parent = nullptr);

    bool recording() const noexcept { return m_recording; }
    void setRecording(bool recording);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QString accessibleDescription() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void recordingChanged();
    void colorChanged();

private:
    bool m_recording = false;
    QColor m_color = Qt::black;
};

} // namespace vellora
