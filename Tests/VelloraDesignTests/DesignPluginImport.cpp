// The design module is static: importing its plugin keeps its types linked.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Vellora_DesignPlugin)
