/*
 * Fills the main component's whole background with one opaque dark grey.
 */
#include "app/mainwindow/MainComponent.h"
#include "framework/graphics/raster/Graphics.h"

namespace ardel {

void MainComponent::paint(morvel::Graphics& g) {
    g.fillAll(morvel::Colour(0xff1e1e1e));
}

}  // namespace ardel
