// The application's static QML module registers its types through its
// plugin; importing it here keeps the linker from dropping it.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Vellora_AppPlugin)
