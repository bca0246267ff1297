pragma Singleton
import QtQuick

// The program's colours and fonts, in one place.
QtObject {
    readonly property string bodyFont: "Roboto"
    readonly property string brandFont: "PT Serif"
    readonly property color pageBackground: "#f6f4ef"
    readonly property color cardBackground: "#ffffff"
    readonly property color cardBorder: "#e3e0d8"
    readonly property color ink: "#1d2327"
    readonly property color mutedInk: "#5f6b73"
    readonly property color accent: "#2f6f5e"
    readonly property color accentPressed: "#24574a"
    readonly property color accentInk: "#ffffff"
    readonly property color control: "#efece5"
    readonly property color controlPressed: "#e3e0d8"
    readonly property color controlHovered: "#f0eee8"
    readonly property color pictureBackground: "#eef2f7"
    // Light text on a dark notice.
    readonly property color noticeInk: "#ffffff"
    readonly property color error: "#b3261e"
    readonly property color scrim: "#66000000"

    // Table rows: queued for the labels, typed and not yet sent, selected.
    readonly property color rowEnqueued: "#fdf3dc"
    readonly property color rowPending: "#e6f2ee"
    readonly property color rowSelected: "#eef5f3"
    readonly property color rowHovered: "#faf9f6"
    readonly property color stickyShadow: "#22000000"
    readonly property string monoFont: "monospace"

    // The Hub, light on its blue background.
    readonly property color hubInk: "#ffffff"
    readonly property color hubLight: "#f7f7f7"
    readonly property color hubPin: "#0062ff"
    readonly property color hubPinShadow: Qt.rgba(0x2e / 255, 0x2e / 255, 0x2e / 255, 0.22)
    readonly property color hubMutedInk: Qt.rgba(1, 1, 1, 0.7)
    readonly property color hubFaintInk: Qt.rgba(1, 1, 1, 0.65)
    readonly property color hubPanel: Qt.rgba(2 / 255, 42 / 255, 114 / 255, 0.55)
    readonly property color hubCard: Qt.rgba(2 / 255, 42 / 255, 114 / 255, 0.82)
    readonly property color hubLine: Qt.rgba(1, 1, 1, 0.14)
    readonly property color hubControl: Qt.rgba(1, 1, 1, 0.12)
    readonly property color hubControlRaised: Qt.rgba(1, 1, 1, 0.15)
    readonly property color hubRow: Qt.rgba(0xf7 / 255, 0xf7 / 255, 0xf7 / 255, 0.14)
    readonly property color hubRowHovered: Qt.rgba(0xf7 / 255, 0xf7 / 255, 0xf7 / 255, 0.2)
    readonly property color hubOutline: Qt.rgba(1, 1, 1, 0.55)
    readonly property color hubRing: Qt.rgba(1, 1, 1, 0.5)
    readonly property color hubRingHovered: Qt.rgba(1, 1, 1, 0.9)
}
