pragma Singleton
import QtQuick

// The program's colours and fonts, in one place.
QtObject {
    readonly property string bodyFont: "Roboto"
    readonly property string brandFont: "PT Serif"
    readonly property color pageBackground: "#f6f4ef"
    readonly property color cardBackground: "#ffffff"
    readonly property color ink: "#1d2327"
    readonly property color mutedInk: "#5f6b73"
    readonly property color accent: "#2f6f5e"
    readonly property color error: "#b3261e"
}
