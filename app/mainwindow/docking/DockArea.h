#pragma once
// A tree of two-way splits whose leaves are components, built around an anchor that never
// leaves it. Docking beside a leaf splits it; removing a leaf merges its parent split away.
// The tree is written to a Var and rebuilt from one. The area owns none of its components.
#include <functional>
#include <memory>
#include <vector>

#include "app/mainwindow/docking/DockEdge.h"
#include "framework/core/Var.h"
#include "framework/gui/Component.h"

namespace ardel {

class DockArea : public morvel::Component {
public:
    struct Node {
        morvel::Component* leaf = nullptr;  // null in a split
        bool vertical = false;              // a above b; false: a left of b
        float ratio = 0.5f;                 // the share of a
        std::unique_ptr<Node> a, b;
        morvel::Rectangle<int> bounds, divider;
    };

    static constexpr int kDivider = 4;
    static constexpr int kMinPane = 80;
    // Ratios read from a tree form and set by dragging stay in this range.
    static constexpr float kMinRatio = 0.05f, kMaxRatio = 0.95f;

    explicit DockArea(morvel::Component& anchor);
    ~DockArea() override;
    DockArea(const DockArea&) = delete;
    DockArea& operator=(const DockArea&) = delete;

    void reset();
    // Depth-first, a before b.
    std::vector<morvel::Component*> leaves() const;
    // The first leaf that is the component or one of its ancestors; null if none.
    morvel::Component* leafContaining(const morvel::Component* component) const;
    // Shows the new component on that edge of the leaf containing the target, with the ratio's share.
    void split(const morvel::Component* target, morvel::Component* component, DockEdge edge, float ratio);
    // Never the anchor; true when removed.
    bool removeLeaf(const morvel::Component* component);
    morvel::Var toVar(const std::function<morvel::String(morvel::Component*)>& nameOf) const;
    void fromVar(const morvel::Var& tree, const std::function<morvel::Component*(const morvel::String&)>& resolve);
    void layout(Node& node, morvel::Rectangle<int> r);
    static Node* dividerAt(Node& node, morvel::Point<int> point);

    morvel::Component& anchor() const { return anchor_; }
    const Node& root() const { return *root_; }

    void mouseMove(const morvel::MouseEvent& e) override;
    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDrag(const morvel::MouseEvent& e) override;
    void paint(morvel::Graphics& g) override;
    void resized() override;

private:
    void removeLeafComponents();

    morvel::Component& anchor_;
    std::unique_ptr<Node> root_;
    Node* dragNode_ = nullptr;
    float dragStartRatio_ = 0.0f;
};

}  // namespace ardel
