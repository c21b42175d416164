pragma Singleton
import QtQml

// What the views' dialogs built on opening share.
QtObject {
    // Lets a closed dialog go. One closed by its owner's own teardown (the page leaving with the
    // dialog open) is gone already, and the engine refuses to destroy it twice. (No type on the
    // parameter: with one, this Qt's qmllint crashes on the try block.)
    function dispose(popup) {
        try {
            popup.destroy()
        } catch (gone) {
            // Its owner took it along.
        }
    }
}
