import QtQuick
import Vellora.Design

// The background of a floating window: panel glass with `cornerRadius`
// corners, opaque under the same conditions as VLGlassSurface.
VLGlassSurface {
    property real cornerRadius: VLRadius.window

    level: VLGlassLevel.Panel
    radius: cornerRadius
}
