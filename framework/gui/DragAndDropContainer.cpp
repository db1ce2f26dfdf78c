#include <cmath>

#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/DragAndDrop.h"
#include "framework/system/MessageLoop.h"

namespace morvel {

using SourceDetails = DragAndDropTarget::SourceDetails;

class DragAndDropContainer::DragImageComponent final : public Component, private ComponentListener {
public:
    DragImageComponent(DragAndDropContainer& container, const Var& description, Component& source, const Image& image)
        : forwarder_(*this), container_(container), source_(&source), topLevel_(source.getTopLevelComponent()) {
        details_.description = description;
        details_.sourceComponent = &source;
        setInterceptsMouseClicks(false, false);
        setAlwaysOnTop(true);
        image_ = image.isNull() ? source.createComponentSnapshot(source.getLocalBounds(), true, 1.0f) : image;
        setSize(image_.getWidth(), image_.getHeight());
        topLevel_->addAndMakeVisible(this, -1);
        source.addMouseListener(&forwarder_, true);
        source.addComponentListener(this);
    }

    ~DragImageComponent() override {
        if (Component* s = source_.getComponent()) {
            s->removeMouseListener(&forwarder_);
            s->removeComponentListener(this);
        }
    }

    const SourceDetails& getDetails() const { return details_; }

    void paint(Graphics& g) override {
        g.setOpacity(kDragImageOpacity);
        g.drawImageWithFillOpacity(image_, AffineTransform());
    }

private:
    struct Forwarder final : MouseListener {
        explicit Forwarder(DragImageComponent& o) : owner(o) {}
        void mouseDrag(const MouseEvent& e) override { owner.dragged(e); }
        void mouseUp(const MouseEvent& e) override { owner.released(e); }
        DragImageComponent& owner;
    };

    Point<int> positionInTopLevel(const MouseEvent& e) const {
        return topLevel_->getLocalPoint(e.eventComponent, e.position).toType<int>();
    }

    // The nearest interested target at p, with p in its coordinates.
    Component* findTarget(Point<int> p, Point<int>& local) const {
        // The image takes no clicks, so it never answers itself.
        Component* c = topLevel_->getComponentAt(p.toFloat());
        local = {};
        for (; c != nullptr; c = c->getParentComponent())
            if (auto* target = dynamic_cast<DragAndDropTarget*>(c)) {
                SourceDetails offered = details_;
                offered.localPosition = c->getLocalPoint(topLevel_, p);
                const SafePointer<> asked(c);
                const bool interested = target->isInterestedInDragSource(offered);
                if (asked == nullptr)
                    return nullptr;  // the answer destroyed it: the search ends without a target
                if (interested) {
                    local = offered.localPosition;
                    return c;
                }
            }
        return nullptr;
    }

    void dragged(const MouseEvent& e) {
        const Point<int> p = positionInTopLevel(e);
        setTopLeftPosition(p.x - getWidth() / 2, p.y - getHeight() / 2);
        const SafePointer<> previousTarget = currentTarget_;
        const SafePointer<> self(this);
        Point<int> local;
        Component* found = findTarget(p, local);
        if (self == nullptr)
            return;
        currentTarget_ = found;
        details_.localPosition = local;
        details_.mods = e.mods;
        Component* previous = previousTarget.getComponent();
        if (previous != nullptr && previous != found)
            dynamic_cast<DragAndDropTarget*>(previous)->itemDragExit(details_);
        if (self == nullptr || found == nullptr || currentTarget_ != found)
            return;
        auto* target = dynamic_cast<DragAndDropTarget*>(found);
        const SafePointer<> safeFound(found);
        if (found != previous)
            target->itemDragEnter(details_);
        if (self != nullptr && safeFound != nullptr)
            target->itemDragMove(details_);
    }

    void released(const MouseEvent& e) {
        const SafePointer<> self(this);
        Point<int> local;
        Component* found = findTarget(positionInTopLevel(e), local);
        if (self == nullptr)
            return;
        SourceDetails dropped = details_;
        dropped.localPosition = local;
        // The drop runs from the loop, after keys let go in the same instant have been read.
        dropped.mods = e.mods;
        endDrag(dropped, found);
    }

    // The source went (destroyed, or taken out of the window): a drop on no target.
    void sourceGone() {
        SourceDetails dropped = details_;
        dropped.localPosition = {};
        if (source_.getComponent() == nullptr)
            dropped.sourceComponent = nullptr;
        endDrag(dropped, nullptr);
    }

    void endDrag(const SourceDetails& dropped, Component* target) {
        if (ending_)
            return;
        ending_ = true;
        MessageLoop::getInstance().callAsync([alive = std::weak_ptr<DragAndDropContainer*>(container_.alive_), dropped,
                                              safeTarget = SafePointer<>(target), hadTarget = target != nullptr] {
            if (const auto container = alive.lock(); container == nullptr || *container == nullptr)
                return;
            if (hadTarget)
                if (Component* t = safeTarget.getComponent())
                    dynamic_cast<DragAndDropTarget*>(t)->itemDropped(dropped);
            if (const auto container = alive.lock(); container != nullptr && *container != nullptr)
                (*container)->finishDrag(dropped);
        });
        setVisible(false);
    }

    void componentBeingDeleted(Component& c) override {
        if (&c == source_.getComponent()) {
            c.removeMouseListener(&forwarder_);
            c.removeComponentListener(this);
            details_.sourceComponent = nullptr;
            sourceGone();
        }
    }

    void componentParentHierarchyChanged(Component& c) override {
        if (&c == source_.getComponent() && c.getTopLevelComponent() != topLevel_)
            sourceGone();
    }

    Forwarder forwarder_;
    DragAndDropContainer& container_;
    SafePointer<> source_;
    SafePointer<> currentTarget_;
    Component* topLevel_;
    Image image_;
    SourceDetails details_;
    bool ending_ = false;
};

DragAndDropContainer::DragAndDropContainer() : alive_(std::make_shared<DragAndDropContainer*>(this)) {}

DragAndDropContainer::~DragAndDropContainer() {
    *alive_ = nullptr;
}

void DragAndDropContainer::startDragging(const Var& description, Component* source, const Image& image, bool) {
    if (source == nullptr || dragImage_ != nullptr)
        return;
    dragImage_ = std::make_unique<DragImageComponent>(*this, description, *source, image);
    dragOperationStarted(dragImage_->getDetails());
}

bool DragAndDropContainer::isDragAndDropActive() const {
    return dragImage_ != nullptr;
}

Var DragAndDropContainer::getCurrentDragDescription() const {
    return dragImage_ != nullptr ? dragImage_->getDetails().description : Var();
}

DragAndDropContainer* DragAndDropContainer::findParentDragContainerFor(Component* component) {
    for (Component* c = component; c != nullptr; c = c->getParentComponent())
        if (auto* container = dynamic_cast<DragAndDropContainer*>(c))
            return container;
    return nullptr;
}

void DragAndDropContainer::finishDrag(const SourceDetails& details) {
    dragOperationEnded(details);
    dragImage_.reset();
}

}  // namespace morvel
