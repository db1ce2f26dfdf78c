#pragma once
// The header row of a table. Only the look-and-feel's header drawing takes it so far, as the
// component whose colours it reads.
#include "framework/gui/Component.h"

namespace morvel {

class TableHeaderComponent : public Component {
public:
    using Component::Component;
};

}  // namespace morvel
