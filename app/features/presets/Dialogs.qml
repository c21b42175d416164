pragma Singleton
import QtQml

// What the views' dialogs built on opening share.
QtObject {
    // Lets a closed dialog go. One closed by its owner's own teardown (the page leaving with the
    // dialog open) is gone already, and the engine refuses to destroy it twice.
    function dispose(popup: QtObject) {
        try {
            popup.destroy()
        } catch (gone) {
            // Its owner took it along.
        }
    }
}
