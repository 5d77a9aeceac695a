#pragma once

#include "VelloraProduct/Presenters/Window/TalkPanelWidth.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace vellora {

// The strip between the page and the Talk side panel that sets the panel's
// width: drag it (the panel lies to the right, so moving left widens it),
// double-click it for the standard width, or adjust it with the
// accessibility actions. It shows the split cursor while hovered or
// dragged and commits the width once per user change; the host persists
// it. Main thread only.
class TalkPanelDivider : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    // The panel's width, clamped by the host; the divider reports new
    // widths through `moved` and the end of a change through `commit`.
    Q_PROPERTY(double panelWidth READ panelWidth WRITE setPanelWidth NOTIFY panelWidthChanged)
    Q_PROPERTY(double lower READ lower WRITE setLower NOTIFY rangeChanged)
    Q_PROPERTY(double upper READ upper WRITE setUpper NOTIFY rangeChanged)
    Q_PROPERTY(bool hovering READ hovering NOTIFY activeChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY activeChanged)

public:
    explicit TalkPanelDivider(QQuickItem* parent = nullptr);
    ~TalkPanelDivider() override;

    double panelWidth() const noexcept { return m_width; }
    void setPanelWidth(double width);
    double lower() const noexcept { return m_range.lower; }
    void setLower(double lower);
    double upper() const noexcept { return m_range.upper; }
    void setUpper(double upper);
    TalkPanelWidth::Range range() const noexcept { return m_range; }
    bool hovering() const noexcept { return m_hovering; }
    bool dragging() const noexcept { return m_dragStart.has_value(); }

    // The accessibility adjustments: ±16 points, and the standard width;
    // each commits.
    void increment();
    void decrement();
    void restoreStandardWidth();

    static inline const QString restoreActionName = QStringLiteral("Restore Standard Width");

Q_SIGNALS:
    void panelWidthChanged();
    void rangeChanged();
    void activeChanged();
    // A new width while the user changes it.
    void moved(double width);
    // The final width of one change, to persist.
    void commit(double width);

protected:
    void hoverEnterEvent(QHoverEvent* event) override;
    void hoverLeaveEvent(QHoverEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    // Sets the width clamped to the range and reports it.
    void adjust(double width);
    void updateCursor();

    double m_width = TalkPanelWidth::standard;
    TalkPanelWidth::Range m_range;
    bool m_hovering = false;
    std::optional<double> m_pressX;
    std::optional<double> m_dragStart;
};

} // namespace vellora
