#pragma once
// A mix-in for a component that runs a drag from a press: told when the window loses the
// pointer before the release (the window was hidden under the held button), so that it can
// end the drag as a cancel. No mouseUp follows.
namespace morvel {

class PointerGrabListener {
public:
    virtual ~PointerGrabListener() = default;
    virtual void pointerGrabLost() = 0;
};

}  // namespace morvel
