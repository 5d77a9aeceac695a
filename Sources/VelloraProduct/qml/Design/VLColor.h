#pragma once

#include "VelloraProduct/qml/Design/DesignEnums.h"

#include <QColor>
#include <QPointer>
#include <QQmlPropertyMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vellora {

class VLAppearance;

// The colour tokens by their short names (`VLColor.text`,
// `VLColor.scrollerKnob`), each resolved for the current appearance and
// updated when it changes. The names and values are those of the design
// palette; QML cannot write them.
class VLColor : public QQmlPropertyMap {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit VLColor(VLAppearance* appearance, QObject* parent = nullptr);
    static VLColor* create(QQmlEngine*, QJSEngine*);

    // Besides one key per token, `tones[VLTone.X]` holds {foreground, fill,
    // border} of each tone and `glassLevels[VLGlassLevel.X]` {translucent,
    // opaque}; bindings on them follow the appearance like the tokens.

    // A token by its full name ("vl.glass.control.opaque") or short name, for
    // code that holds a name. It is not a binding: QML reads the keys. An
    // unknown name is a fault of the caller and gives a loud magenta.
    Q_INVOKABLE QColor named(const QString& nameOrAlias) const;

protected:
    QVariant updateValue(const QString& key, const QVariant& input) override;

private:
    void refresh();

    QPointer<VLAppearance> m_appearance;
};

} // namespace vellora
