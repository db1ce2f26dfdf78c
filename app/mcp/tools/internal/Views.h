#pragma once
// The JSON views of the project that the reading tools, the resources and the tool answers
// give: their members, in published order.
#include <string_view>

#include "app/model/values/Clip.h"
#include "app/model/values/Effect.h"
#include "app/model/values/MediaInfo.h"
#include "app/model/values/Sequence.h"
#include "framework/core/JSON.h"
#include "framework/core/JSONStream.h"
#include "framework/core/Var.h"

namespace ardel {
class Editor;
}

namespace ardel::mcp {

morvel::Var projectVar(Editor& editor);
morvel::Var mediaVar(const MediaInfo& media);
// {"media": [mediaVar of every item in id order]}.
morvel::Var mediaListVar(Editor& editor);
// With a text stream, also writes the view's compact JSON to it as the view is made (the same
// text JSON::toString gives of the value, in a fraction of the time a second walk would take).
morvel::Var timelineVar(const Editor& editor, bool includeEffects, morvel::JSONStream* text = nullptr);
// The same view's text in the layout asked for, written as it is made without keeping the view.
morvel::String timelineText(const Editor& editor, bool includeEffects, const morvel::JSON::FormatOptions& options);
morvel::Var clipVar(const Sequence& sequence, const Clip& clip, bool includeEffects);
morvel::Var effectVar(const Effect& effect, int position);
// The audio type word of a role: "dialogue", "music", "sfx", "ambience" or "none".
std::string_view roleKey(AudioRole role);
// Every effect definition and transition type, for list_effects.
morvel::Var effectCatalogueVar();

}  // namespace ardel::mcp
