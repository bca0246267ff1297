import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// Signing in: user name and password, the service's error under them.
Rectangle {
    id: screen

    required property QtObject account

    color: Theme.pageBackground

    function submit() {
        if (!screen.account.signingIn)
            screen.account.submitSignIn(username.text, password.text)
    }

    Label {
        anchors { top: parent.top; left: parent.left; topMargin: 20; leftMargin: 24 }
        text: "Lumaro"
        font.family: Theme.brandFont
        font.pixelSize: 24
        color: Theme.ink
        Accessible.role: Accessible.Graphic
        Accessible.name: "Lumaro Manager"
    }

    Rectangle {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 380)
        height: form.implicitHeight + 48
        radius: 14
        color: Theme.cardBackground
        border.color: "#e3e0d8"

        ColumnLayout {
            id: form
            anchors { fill: parent; margins: 24 }
            spacing: 12

            Label {
                text: "Accedi"
                font.pixelSize: 22
                font.weight: Font.DemiBold
                color: Theme.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            TextField {
                id: username
                Layout.fillWidth: true
                placeholderText: "Telefono o username"
                Accessible.name: placeholderText
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                focus: true
                onAccepted: password.forceActiveFocus()
            }
            TextField {
                id: password
                Layout.fillWidth: true
                placeholderText: "Password"
                Accessible.name: placeholderText
                echoMode: TextInput.Password
                onAccepted: screen.submit()
            }
            Label {
                Layout.fillWidth: true
                visible: screen.account.error !== ""
                text: screen.account.error
                color: Theme.error
                wrapMode: Text.Wrap
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            Button {
                Layout.fillWidth: true
                text: screen.account.signingIn ? "Accesso…" : "Accedi"
                Accessible.name: text
                highlighted: true
                enabled: !screen.account.signingIn
                onClicked: screen.submit()
            }
        }
    }
}
