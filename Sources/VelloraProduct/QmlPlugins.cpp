// Static QML modules register their types through their plugins; importing
// them here keeps the linker from dropping them.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Vellora_ProductPlugin)
#ifdef VELLORA_HAS_DESIGN_MODULE
Q_IMPORT_QML_PLUGIN(Vellora_DesignPlugin)
#endif
