import QtQuick
import QtQuick.Layouts
import Vellora.Design
import Vellora.Product

// Settings › Audio: the microphone permission, the desktop's sound
// settings, and the spoken language of new recordings on this computer.
ColumnLayout {
    id: root

    // The notes model; the only property a host must give.
    property NotesModel notes: null
    readonly property AudioSettingsView audio: audio

    objectName: "audioSettings"
    spacing: 20

    AudioSettingsView {
        id: audio
        notes: root.notes
    }

    VLFormSection {
        objectName: "audioInput"
        Layout.fillWidth: true
        title: "Input"
        footer: "Vellora uses the system input. Choose it in your system's Sound settings, under Input."
        MicrophonePermissionView {
            notes: root.notes
            style: "row"
            isCapturing: audio.recordingBusy
        }
        VLFormRow {
            objectName: "inputDeviceRow"
            title: "Input device"
            detail: audio.inputDevice
            VLButton {
                objectName: "soundSettings"
                visible: audio.soundSettingsShown
                text: "Sound Settings…"
                size: VLButtonSize.Small
                onClicked: audio.openSoundSettings()
            }
        }
    }

    VLFormSection {
        objectName: "audioLanguage"
        Layout.fillWidth: true
        title: "Language"
        footer: "Sessions run up to 30 minutes. The audio of an interrupted recording is kept for recovery."
        VLFormRow {
            title: "Spoken language"
            detail: "For new recordings on this computer."
            VLLanguagePicker {
                objectName: "audioLanguagePicker"
                enabled: audio.languageEnabled
                languages: audio.languages
                selection: audio.language
                onChosen: code => audio.language = code
            }
        }
    }
}
