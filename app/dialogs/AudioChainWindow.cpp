#include "app/dialogs/AudioChainWindow.h"

namespace ardel {

void showAudioChain(Editor&, morvel::Component*, bool, int) {}

}  // namespace ardel
