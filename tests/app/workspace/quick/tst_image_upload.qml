import QtQuick
import QtTest
import Lumaro.Workspace
import LumaroTest

TestCase {
    name: "ImageUpload"

    readonly property WorkspaceController workspace: Fixture.workspace

    ImageUploader {
        id: uploader
        provider: Fixture.workspace.provider
    }

    SignalSpy {
        id: uploaded
        target: uploader
        signalName: "uploaded"
    }

    SignalSpy {
        id: failed
        target: uploader
        signalName: "failed"
    }

    // A picture goes to the service's storage; the address comes back as a signal.
    function test_aPictureIsUploaded() {
        uploader.upload(Fixture.writePicture(640, 480), ImageUploader.Product)
        compare(uploader.busy, true)
        uploaded.wait(15000)
        compare(uploader.busy, false)
        verify(uploaded.signalArguments[0][0].length > 0)
        compare(failed.count, 0)
    }

    // The product dialog puts the uploaded picture's address into its form.
    function test_theProductDialogTakesThePicture() {
        const dialog = workspace.addProductDialog
        dialog.openAdd(Fixture.repartoId, false)
        compare(dialog.hasImage, false)
        dialog.chooseImageFile(Fixture.writePicture(300, 300))
        compare(dialog.imageUploader.busy, true)
        tryVerify(() => dialog.hasImage, 15000)
        compare(dialog.imageUploader.busy, false)
        verify(dialog.image.length > 0)
        dialog.close()
    }
}
