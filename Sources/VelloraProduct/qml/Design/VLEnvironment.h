#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vellora {

// Values that flow down the item tree, like an environment: set on an item
// (`VLEnvironment.contentLayer: true`), read by every item below it until
// one sets its own.
//
// `contentLayer` (vlContentLayer): the content sits on a layer under glass.
// `glassApproximation`: glass below draws its opaque approximation.
class VLEnvironment : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Attached only: VLEnvironment.contentLayer")
    QML_ATTACHED(VLEnvironment)
    Q_PROPERTY(bool contentLayer READ contentLayer WRITE setContentLayer RESET resetContentLayer NOTIFY contentLayerChanged)
    Q_PROPERTY(bool glassApproximation READ glassApproximation WRITE setGlassApproximation RESET resetGlassApproximation NOTIFY
                   glassApproximationChanged)

public:
    explicit VLEnvironment(QObject* owner);
    static VLEnvironment* qmlAttachedProperties(QObject* owner);

    bool contentLayer() const;
    void setContentLayer(bool value);
    void resetContentLayer();
    bool glassApproximation() const;
    void setGlassApproximation(bool value);
    void resetGlassApproximation();

signals:
    void contentLayerChanged();
    void glassApproximationChanged();

private:
    void relink();
    void setInherited(VLEnvironment* above);

    struct Value {
        bool set = false;
        bool value = false;
    };
    QPointer<VLEnvironment> m_above;
    QMetaObject::Connection m_aboveContent;
    QMetaObject::Connection m_aboveGlass;
    Value m_contentLayer;
    Value m_glassApproximation;
};

} // namespace vellora
