// Static QML modules register their types through their plugins; importing
// them here keeps the linker from dropping them.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Vellora_ModelsPlugin)
Q_IMPORT_QML_PLUGIN(Vellora_PresentersPlugin)
Q_IMPORT_QML_PLUGIN(Vellora_ProductPlugin)
Q_IMPORT_QML_PLUGIN(Vellora_DesignPlugin)
