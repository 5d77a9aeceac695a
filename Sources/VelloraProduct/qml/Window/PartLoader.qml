import QtQuick
import Vellora.Product

// The one way the window makes a page, screen, sheet or panel: by its key
// in the window's component table. The part is made while `active` (so a
// part that is not on screen costs nothing until its first need), given
// `properties` as it is made and again whenever they change, and gone when
// the loader goes inactive. A key the table lacks is warned of by the table
// and shows nothing.
Loader {
    id: part

    property NotesWindowView window: null
    property string key
    // Only properties the part declares: the part is made with them.
    property var properties: ({})

    readonly property url partUrl: window !== null ? window.componentUrl(key) : ""
    property bool made: false

    // Also while inactive: the loader keeps the URL and properties for the
    // moment it becomes active.
    function make() {
        if (partUrl.toString() === "")
            source = ""
        else
            setSource(partUrl, properties)
    }
    onPartUrlChanged: if (made) make()
    onPropertiesChanged: {
        if (!made) return
        if (item === null) {
            make()
            return
        }
        // Every one, unconditionally: a reading of the window (a value
        // type) compares equal to the one the part holds, as both read the
        // window's current value, yet the part's bindings must hear of it.
        for (const name in properties)
            item[name] = properties[name]
    }
    // A part made asynchronously may come without the properties it was
    // asked with (the loader does not keep them alive through the
    // incubation), so a made part takes them once more.
    onLoaded: {
        for (const name in properties)
            item[name] = properties[name]
    }
    Component.onCompleted: {
        made = true
        make()
    }
}
