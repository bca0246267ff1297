import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Lumaro.Account
import Lumaro.Views

// Signing in: user name and password, the service's error under them.
Rectangle {
    id: screen

    required property AccountView account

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
        border.color: Theme.cardBorder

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
            FieldInput {
                id: username
                Layout.fillWidth: true
                placeholderText: "Telefono o username"
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                focus: true
                onAccepted: password.forceActiveFocus()
            }
            FieldInput {
                id: password
                Layout.fillWidth: true
                placeholderText: "Password"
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
            AppButton {
                Layout.fillWidth: true
                text: screen.account.signInLabel
                highlighted: true
                enabled: !screen.account.signingIn
                onClicked: screen.submit()
            }
        }
    }
}
