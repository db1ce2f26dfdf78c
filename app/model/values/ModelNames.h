#pragma once
// The fixed names of transitions, audio roles, time interpolation and labels. Names are
// matched exactly (case-sensitive) wherever they are looked up; files store them as names.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "app/model/values/Clip.h"

namespace ardel {

// A clip kind as project files and the MCP views name it ("color" for colour mattes).
std::string_view clipKindName(ClipKind kind) noexcept;

// 1, 2, ..., 13: every transition, in order.
std::span<const TransitionType> allTransitionTypes() noexcept;

// The display name for 1 to 13; empty otherwise.
std::string_view transitionName(TransitionType type) noexcept;

// The transition with exactly that display name, or nothing.
std::optional<TransitionType> transitionFromName(std::string_view name) noexcept;

// True for the audio transitions, 12 and 13.
bool isAudioTransition(TransitionType type) noexcept;

// "Dialogue", "Music", "SFX", "Ambience" for 1 to 4; empty otherwise.
std::string_view audioRoleName(AudioRole role) noexcept;

// The role with exactly that name; the empty name is role none (found).
std::optional<AudioRole> audioRoleFromName(std::string_view name) noexcept;

// "Frame Blending" for 1, "Optical Flow" for 2, "Frame Sampling" for every other value.
std::string_view timeInterpolationName(TimeInterpolation interpolation) noexcept;

// The project items' labels 1 to 8: name (empty otherwise) and ARGB colour (0 otherwise).
std::string_view labelName(int label) noexcept;
std::uint32_t labelColour(int label) noexcept;

}  // namespace ardel
