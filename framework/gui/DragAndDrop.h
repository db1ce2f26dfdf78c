#pragma once
// Internal drag and drop between components of one window. A container (a mix-in of a panel
// that holds the source) starts a drag with a description; a translucent image follows the
// mouse inside the source's top-level component, and targets are offered the drag. The drop
// is delivered from the message loop after the mouse-up. A source destroyed or taken out of
// its window mid-drag ends the drag as a drop on no target, so the next drag can start.
#include <memory>
#include <vector>

#include "framework/core/String.h"
#include "framework/core/Var.h"
#include "framework/graphics/geometry/Point.h"
#include "framework/graphics/image/Image.h"
#include "framework/gui/Component.h"
#include "framework/gui/InputTypes.h"

namespace morvel {

class DragAndDropTarget {
public:
    struct SourceDetails {
        Var description;
        Component* sourceComponent = nullptr;  // null once the source has been destroyed
        Point<int> localPosition;              // relative to the target being told
        ModifierKeys mods;                     // of the mouse event: the move's, or the release's for the drop
    };

    virtual ~DragAndDropTarget() = default;
    virtual bool isInterestedInDragSource(const SourceDetails& details) = 0;
    virtual void itemDragEnter(const SourceDetails&) {}
    virtual void itemDragMove(const SourceDetails& details) = 0;
    virtual void itemDragExit(const SourceDetails& details) = 0;
    virtual void itemDropped(const SourceDetails& details) = 0;
};

// Files dragged in from the system; the window peer offers them.
class FileDragAndDropTarget {
public:
    virtual ~FileDragAndDropTarget() = default;
    virtual bool isInterestedInFileDrag(const std::vector<String>& files) = 0;
    virtual void fileDragEnter(const std::vector<String>&, int /*x*/, int /*y*/) {}
    virtual void fileDragMove(const std::vector<String>&, int /*x*/, int /*y*/) {}
    virtual void fileDragExit(const std::vector<String>& files) = 0;
    // Whether a drop at the point would be taken: the source is told at every move, and a drop
    // the target refuses is reported to it as not taken (filesDropped is still called, so that
    // the target can say why).
    virtual bool acceptsFileDropAt(const std::vector<String>&, int /*x*/, int /*y*/) { return true; }
    virtual void filesDropped(const std::vector<String>& files, int x, int y) = 0;
};

class DragAndDropContainer {
public:
    // Opacity of the image under the mouse.
    static constexpr float kDragImageOpacity = 0.6f;

    DragAndDropContainer();
    virtual ~DragAndDropContainer();
    DragAndDropContainer(const DragAndDropContainer&) = delete;
    DragAndDropContainer& operator=(const DragAndDropContainer&) = delete;

    // Nothing for a null source or while a drag is active. An empty image shows a snapshot of
    // the source; the last flag is accepted and not used.
    void startDragging(const Var& description, Component* sourceComponent, const Image& dragImage = {},
                       bool allowDraggingToOtherWindows = false);
    bool isDragAndDropActive() const;
    // A copy of the active drag's description, or null.
    Var getCurrentDragDescription() const;
    // The component or its nearest ancestor that is a container, else null.
    static DragAndDropContainer* findParentDragContainerFor(Component* component);

    virtual void dragOperationStarted(const DragAndDropTarget::SourceDetails&) {}
    virtual void dragOperationEnded(const DragAndDropTarget::SourceDetails&) {}

    class DragImageComponent;

private:
    friend class DragImageComponent;
    void finishDrag(const DragAndDropTarget::SourceDetails& details);

    std::unique_ptr<DragImageComponent> dragImage_;
    std::shared_ptr<DragAndDropContainer*> alive_;
};

}  // namespace morvel
