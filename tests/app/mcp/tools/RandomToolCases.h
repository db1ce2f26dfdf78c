#pragma once
// Argument makers for the seeded random run of tool calls. Each case names one tool and draws
// its arguments (valid, borderline or hostile) from the generator and the editor's current
// state, so that ids and indexes often name things that exist. Each table covers every tool of
// its groups of the tool layer and no other (checked against the groups); the run draws from
// every table it is given.
#include <random>
#include <span>
#include <string_view>

#include "framework/core/Var.h"

namespace ardel {
class Editor;
}

namespace ardel::mcp::test {

struct RandomToolCase {
    std::string_view tool;
    morvel::Var (*arguments)(std::mt19937_64& random, const Editor& editor);
};

// The reading tools and the project, media, sequence, track and clip tools.
std::span<const RandomToolCase> placementToolCases();
// The effect, mask, transform, transition, title and shape tools.
std::span<const RandomToolCase> effectToolCases();

}  // namespace ardel::mcp::test
