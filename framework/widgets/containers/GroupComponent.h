#pragma once
// A titled frame around a group of controls. Only the look-and-feel's outline drawing takes it
// so far, as the component whose colours it reads.
#include "framework/gui/Component.h"

namespace morvel {

class GroupComponent : public Component {
public:
    using Component::Component;
};

}  // namespace morvel
