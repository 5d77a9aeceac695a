import QtQuick
import QtQuick.Controls
import Vellora.Design

// A command in a menu of choices (VLChoiceMenuItem): its text starts where
// theirs does, past the room their mark takes, as a desktop menu lines up
// its rows.
MenuItem {
    leftPadding: padding + VLLayout.menuMarkWidth + spacing
}
