pragma Singleton
import QtQuick

// Where the glass surfaces find the one blurred copy of their backdrop: `of(backdrop, radius)`
// hands out the BackdropBlur made for that backdrop and strength, making it on first use. The
// copy lives as a hidden sibling of the backdrop (not inside it, where it would be part of what
// it blurs), so it goes when the page does. The maker lives here, not in a surface, because a
// copy outlives the surface that asked first.
QtObject {
    readonly property Component maker: Component {
        BackdropBlur {}
    }

    // Whether `backdrop` moves by itself (a playing video wallpaper), as its layer says through a
    // `moving` property; a backdrop without one is still. Over a still backdrop a glass surface
    // keeps its drawn picture from frame to frame; over a moving one it is drawn afresh anyway.
    function moving(backdrop: Item): bool {
        // A property of the backdrop's own, not of Item.
        // qmllint disable type
        return backdrop !== null && backdrop.moving === true
        // qmllint enable type
    }

    function of(source: Item, radius: real): BackdropBlur {
        if (!source || !source.parent)
            return null
        const host = source.parent
        for (let i = 0; i < host.children.length; ++i) {
            const child = host.children[i]
            if (child.objectName === "backdropBlur" && child.source === source
                    && child.radius === radius)
                return child
        }
        return maker.createObject(host, {
            objectName: "backdropBlur",
            source: source,
            radius: radius
        })
    }
}
