.pragma library

// The view tests' search of a page's items by objectName, where findChild gives only the first.

// The visible items called `name` under `parentItem`, in tree order.
function visibleItems(parentItem, name) {
    const out = []
    collect(parentItem, name, out)
    return out
}

// The texts of those items.
function texts(parentItem, name) {
    return visibleItems(parentItem, name).map(found => found.text)
}

function collect(parentItem, name, out) {
    const kids = parentItem.children
    for (let i = 0; i < kids.length; ++i) {
        if (kids[i].objectName === name && kids[i].visible)
            out.push(kids[i])
        collect(kids[i], name, out)
    }
}
