#include "app/mainwindow/MainComponent.h"

namespace ardel {

bool MainComponent::keyPressed(const morvel::KeyPress&) {
    return false;
}

}  // namespace ardel
