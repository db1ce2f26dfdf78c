/*
 * Defines the main component's project and dialog commands with bodies that do nothing;
 * saveProject returns false for either argument, so callers see no success.
 */
#include "app/mainwindow/MainComponent.h"

namespace ardel {

bool MainComponent::saveProject(bool) {
    return false;
}
void MainComponent::openProjectDialog() {}
void MainComponent::openRecent(const morvel::String&) {}
void MainComponent::importFromUrlDialog() {}
void MainComponent::saveDiagnosticReport() {}
void MainComponent::showMcpInfo() {}
void MainComponent::showShortcutsDialog() {}
void MainComponent::requestQuit() {}

}  // namespace ardel
