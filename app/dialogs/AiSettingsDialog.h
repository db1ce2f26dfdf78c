#pragma once
// The assistant's settings window ("Assistant" and "Content Generation" tabs over "ai.json")
// and the model combos it shares with the assistant panel: a provider's known models, a typed
// name of one's own, and a refresh from the provider's API on a background thread.
#include <functional>

#include "app/ai/AiSettings.h"
#include "framework/core/String.h"
#include "framework/gui/Component.h"
#include "framework/widgets/menus/ComboBox.h"

namespace ardel {

// Open the window over the parent on "Assistant" (onSaved runs after a successful Save) or
// on "Content Generation"; both return at once.
void showAiSettingsDialog(morvel::Component* parent, std::function<void()> onSaved);
void showGenerationSettingsDialog(morvel::Component* parent);

// The id of the combo's last entry, which refreshes the list.
inline constexpr int kRefreshModelsId = 1000;

// The default entry, the provider's choices and the refresh entry; the model selected, or
// shown as the combo's own text when it is none of them. Without notification.
void fillModelCombo(morvel::ComboBox& combo, int provider, AiMode mode, const morvel::String& model);
// The chosen model; empty for the default. While a refresh is pending, the model chosen before
// it (the combo then shows "Loading…").
morvel::String modelOf(const morvel::ComboBox& combo);
// Makes the refresh entry fetch the provider's list with the getter's settings and refill
// the combo; `fetched` gets the error text (empty on success) on the message thread, also
// when the combo is gone by then.
void attachModelRefresh(morvel::ComboBox& combo, int provider, std::function<AiSettings()> settings,
                        std::function<void(const morvel::String& error)> fetched);
// Cancels every refresh still fetching and waits for it to stop (a stalled provider is not
// waited for); a cancelled refresh reports nothing, and what finished ones post afterwards
// finds no combo. For the staged shutdown, and for tests.
void finishModelRefreshes();

}  // namespace ardel
