/*
 * Keeps a tree of two-way splits and lays its leaf components out as panes with draggable dividers
 * between them. A node is either a leaf or a split with both children, and the recursive helpers
 * rely on that. split and removeLeaf edit the tree, fromVar replaces it, and each then calls
 * resized, which runs layout from the root and refreshes the bounds and dividers that the mouse
 * handlers read. dragNode_ points into the tree, so it must be cleared before nodes are merged or
 * replaced.
 */
#include "app/mainwindow/docking/DockArea.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "framework/core/Saturating.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/MouseEvent.h"

namespace ardel {
namespace {

using morvel::Component;
using Node = DockArea::Node;

std::unique_ptr<Node> leafNode(Component* component) {
    auto node = std::make_unique<Node>();
    node->leaf = component;
    return node;
}

void collect(const Node& node, std::vector<Component*>& out) {
    if (node.leaf != nullptr) {
        out.push_back(node.leaf);
        return;
    }
    if (node.a)
        collect(*node.a, out);
    if (node.b)
        collect(*node.b, out);
}

// Returns the node itself, not the component, so that split can change it in place.
Node* nodeHolding(Node& node, const Component* component) {
    if (node.leaf != nullptr)
        return node.leaf == component ? &node : nullptr;
    if (node.a)
        if (Node* found = nodeHolding(*node.a, component))
            return found;
    return node.b ? nodeHolding(*node.b, component) : nullptr;
}

// Looks at the children of each split, because removing a leaf means replacing its parent by the
// sibling. A root that is a leaf has no parent and stays, giving false. `component` must not be
// null: a split's leaf is null too and would match.
bool removeFrom(Node& node, const Component* component) {
    if (node.leaf != nullptr || !node.a || !node.b)
        return false;
    for (const bool first : {true, false}) {
        std::unique_ptr<Node>& gone = first ? node.a : node.b;
        if (gone->leaf == component) {
            // The sibling is moved out first, since the assignment replaces both of the node's
            // children and would otherwise destroy it midway. The sibling's contents end up at the
            // parent's address, so pointers to the sibling node no longer hold.
            std::unique_ptr<Node> kept = std::move(first ? node.b : node.a);
            node = std::move(*kept);
            return true;
        }
    }
    return removeFrom(*node.a, component) || removeFrom(*node.b, component);
}

// Every component resolves at most once in a tree: a repeated leaf is dropped, so that no
// component is laid out in two places.
std::unique_ptr<Node> readNode(const morvel::Var& v, const std::function<Component*(const morvel::String&)>& resolve,
                               std::set<Component*>& seen) {
    if (!v.isObject())
        return nullptr;
    if (v.hasProperty("leaf")) {
        Component* component = resolve(v["leaf"].toString());
        if (component == nullptr || !seen.insert(component).second)
            return nullptr;
        return leafNode(component);
    }
    if (!v.hasProperty("a") || !v.hasProperty("b"))
        return nullptr;
    // a is read before b, so of a repeated component the first in depth-first order keeps its
    // place.
    std::unique_ptr<Node> a = readNode(v["a"], resolve, seen);
    std::unique_ptr<Node> b = readNode(v["b"], resolve, seen);
    // A split that lost one side collapses into the other, and one that lost both gives null. A
    // panel that no longer resolves therefore leaves no empty pane behind.
    if (!b)
        return a;
    if (!a)
        return b;
    auto node = std::make_unique<Node>();
    node->vertical = v["v"].toBool();
    node->ratio = v.hasProperty("r") ? std::clamp(morvel::toFloatSaturating(v["r"].toDouble()), DockArea::kMinRatio,
                                                  DockArea::kMaxRatio)
                                     : DockArea::kMinRatio;
    // A NaN passes through the clamp because its comparisons are all false, and would spoil every
    // later layout.
    if (std::isnan(node->ratio))
        node->ratio = DockArea::kMinRatio;
    node->a = std::move(a);
    node->b = std::move(b);
    return node;
}

morvel::Var writeNode(const Node& node, const std::function<morvel::String(Component*)>& nameOf) {
    if (node.leaf != nullptr)
        return morvel::Var::object({{"leaf", nameOf(node.leaf)}});
    return morvel::Var::object({{"v", node.vertical},
                                {"r", double(node.ratio)},
                                {"a", writeNode(*node.a, nameOf)},
                                {"b", writeNode(*node.b, nameOf)}});
}

}  // namespace

DockArea::DockArea(Component& anchor) : anchor_(anchor) {
    reset();
}

DockArea::~DockArea() {
    removeLeafComponents();
}

// Must run while root_ still lists the old leaves. The constructor gets here through reset before
// there is a tree, hence the check.
void DockArea::removeLeafComponents() {
    if (!root_)
        return;
    for (Component* c : leaves())
        if (c != &anchor_)
            removeChildComponent(c);
}

// Back to the anchor alone. The other leaves are only taken out as children, not destroyed, and
// any drag ends because its node goes away with the old tree.
void DockArea::reset() {
    removeLeafComponents();
    dragNode_ = nullptr;
    root_ = leafNode(&anchor_);
    addAndMakeVisible(anchor_);
    resized();
}

std::vector<Component*> DockArea::leaves() const {
    std::vector<Component*> out;
    collect(*root_, out);
    return out;
}

Component* DockArea::leafContaining(const Component* component) const {
    for (Component* leaf : leaves())
        if (leaf == component || leaf->isParentOf(component))
            return leaf;
    return nullptr;
}

// The target may lie deep inside a leaf: the whole leaf that contains it is split. The component
// must not be in the tree yet, as this is not checked.
void DockArea::split(const Component* target, Component* component, DockEdge edge, float ratio) {
    if (component == nullptr || edge == DockEdge::none)
        return;
    Component* leaf = leafContaining(target);
    if (leaf == nullptr)
        return;
    Node* node = nodeHolding(*root_, leaf);
    const bool newFirst = edge == DockEdge::left || edge == DockEdge::top;
    std::unique_ptr<Node> old = leafNode(leaf);
    // The leaf's node becomes the split, so its parent needs no change and a dragNode_ elsewhere
    // in the tree stays valid. The old leaf moves down into a new child.
    node->leaf = nullptr;
    node->vertical = edge == DockEdge::top || edge == DockEdge::bottom;
    // The node stores a's share, while the caller gives the newcomer's. With 0.4, docking left
    // stores 0.4; docking right makes the newcomer b and stores 0.6.
    node->ratio = newFirst ? ratio : 1.0f - ratio;
    node->a = newFirst ? leafNode(component) : std::move(old);
    node->b = newFirst ? std::move(old) : leafNode(component);
    addAndMakeVisible(component);
    resized();
}

bool DockArea::removeLeaf(const Component* component) {
    if (component == nullptr || component == &anchor_)
        return false;
    // Merging moves and destroys nodes, so a drag must not keep its pointer across it.
    dragNode_ = nullptr;
    if (!removeFrom(*root_, component))
        return false;
    removeChildComponent(const_cast<Component*>(component));
    resized();
    return true;
}

morvel::Var DockArea::toVar(const std::function<morvel::String(Component*)>& nameOf) const {
    return writeNode(*root_, nameOf);
}

// Resets first, so an unreadable tree leaves the anchor alone on show. `resolve` may return null
// for a name it does not know, and that leaf is dropped.
void DockArea::fromVar(const morvel::Var& tree, const std::function<Component*(const morvel::String&)>& resolve) {
    reset();
    std::set<Component*> seen;
    std::unique_ptr<Node> read = readNode(tree, resolve, seen);
    if (!read)
        return;
    root_ = std::move(read);
    const std::vector<Component*> all = leaves();
    for (Component* c : all)
        addAndMakeVisible(c);
    // A tree without the anchor is refused as a whole. Its leaves have been added as children by
    // now, so reset finds and removes them again.
    if (std::find(all.begin(), all.end(), &anchor_) == all.end())
        reset();
    resized();
}

void DockArea::layout(Node& node, morvel::Rectangle<int> r) {
    node.bounds = r;
    if (node.leaf != nullptr) {
        node.leaf->setBounds(r);
        return;
    }
    const int s = node.vertical ? r.height : r.width;
    // The ratio shares out what the divider leaves: 1004 pixels at 0.5 give 500, a divider of 4,
    // and 500.
    int p = int(std::lround(double(node.ratio) * double(s - kDivider)));
    // Each pane keeps 80 pixels where there is room: 0.05 of 1004 gives 50, raised to 80. Below
    // 160 in all, a gets half and b the rest after the divider, so 100 splits into 50, 4 and 46.
    // Only p is limited, not the stored ratio, so the proportions return when the area grows.
    const int lower = s < 2 * kMinPane ? s / 2 : kMinPane;
    const int upper = std::max(s - kMinPane - kDivider, lower);
    p = std::max(std::min(p, upper), lower);
    if (node.vertical) {
        node.divider = {r.x, r.y + p, r.width, kDivider};
        layout(*node.a, {r.x, r.y, r.width, p});
        layout(*node.b, {r.x, r.y + p + kDivider, r.width, std::max(r.height - p - kDivider, 0)});
    } else {
        node.divider = {r.x + p, r.y, kDivider, r.height};
        layout(*node.a, {r.x, r.y, p, r.height});
        layout(*node.b, {r.x + p + kDivider, r.y, std::max(r.width - p - kDivider, 0), r.height});
    }
}

// The outer split is tested before its children. The divider counts as one pixel wider on each
// side, so one at 500 to 503 is hit from 499 to 504.
Node* DockArea::dividerAt(Node& node, morvel::Point<int> point) {
    if (node.leaf != nullptr)
        return nullptr;
    const morvel::Rectangle<int>& d = node.divider;
    if (point.x >= d.x - 1 && point.y >= d.y - 1 && point.x < d.x + d.width + 1 && point.y < d.y + d.height + 1)
        return &node;
    if (Node* found = dividerAt(*node.a, point))
        return found;
    return dividerAt(*node.b, point);
}

void DockArea::mouseMove(const morvel::MouseEvent& e) {
    const Node* over = dividerAt(*root_, {e.x, e.y});
    setMouseCursor(over == nullptr  ? morvel::MouseCursor::normalCursor
                   : over->vertical ? morvel::MouseCursor::upDownResizeCursor
                                    : morvel::MouseCursor::leftRightResizeCursor);
}

// A press away from the dividers stores null, which makes the drag that follows do nothing.
void DockArea::mouseDown(const morvel::MouseEvent& e) {
    dragNode_ = dividerAt(*root_, {e.x, e.y});
    if (dragNode_ != nullptr)
        dragStartRatio_ = dragNode_->ratio;
}

void DockArea::mouseDrag(const morvel::MouseEvent& e) {
    if (dragNode_ == nullptr)
        return;
    const bool v = dragNode_->vertical;
    // Measured from the press rather than from the last event, so rounding does not add up and
    // returning to the start restores the starting ratio.
    const int offset = morvel::clampToInt(v ? double(e.position.y) - double(e.mouseDownPosition.y)
                                            : double(e.position.x) - double(e.mouseDownPosition.x));
    const int size = v ? dragNode_->bounds.height : dragNode_->bounds.width;
    // Divides by the same length that layout multiplies by, which keeps the divider under the
    // pointer: 100 pixels across a width of 1004 change the ratio by 0.1. The lower bound of 1
    // avoids dividing by zero or less in a tiny area.
    const float ratio = dragStartRatio_ + float(offset) / float(std::max(size - kDivider, 1));
    dragNode_->ratio = std::clamp(ratio, kMinRatio, kMaxRatio);
    resized();
}

void DockArea::paint(morvel::Graphics& g) {
    g.fillAll(morvel::Colour(0xff0f0f0f));
}

void DockArea::resized() {
    layout(*root_, getLocalBounds());
}

}  // namespace ardel
