#pragma once

#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace vellora {

// The application's mark drawn as vector shapes on a 1024-unit square canvas
// scaled to the item's width: the rounded ground, the white card, the
// microphone and the lines of text below it.
class VLDrawnAppMark : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    // The frames of the filled shapes at `width`, in drawing order: ground,
    // card, microphone head, four capsules of the first line, the second
    // line.
    static std::vector<QRectF> shapeFrames(qreal width);

    explicit VLDrawnAppMark(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    // Draws the mark into `painter` over a square of `width`.
    static void draw(QPainter* painter, qreal width);
};

// The installed application icon (the theme's icon named by the desktop
// file), or the drawn mark when there is none; `size` square, hidden from
// accessibility.
class VLAppMark : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(bool drawn READ drawn CONSTANT)

public:
    explicit VLAppMark(QQuickItem* parent = nullptr);
    qreal size() const { return m_size; }
    void setSize(qreal size);
    bool drawn() const;
    void paint(QPainter* painter) override;

Q_SIGNALS:
    void sizeChanged();

private:
    qreal m_size = 56;
};

} // namespace vellora
