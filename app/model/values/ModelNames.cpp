#include "app/model/values/ModelNames.h"

#include <array>

namespace ardel {

namespace {

constexpr std::array<std::string_view, 14> kTransitionNames = {
    "",           "Cross Dissolve", "Dip to Black",  "Dip to White", "Wipe",      "Push",           "Slide",
    "Cross Zoom", "Iris Box",       "Film Dissolve", "Iris Round",   "Morph Cut", "Constant Power", "Constant Gain",
};

constexpr std::array<TransitionType, 13> kTransitionTypes = [] {
    std::array<TransitionType, 13> types{};
    for (int i = 0; i < 13; ++i)
        types[std::size_t(i)] = TransitionType(i + 1);
    return types;
}();

constexpr std::array<std::string_view, 5> kRoleNames = {"", "Dialogue", "Music", "SFX", "Ambience"};

struct Label {
    std::string_view name;
    std::uint32_t colour;
};

constexpr std::array<Label, 8> kLabels = {{
    {"Violet", 0xffa690e0},
    {"Iris", 0xff729acc},
    {"Caribbean", 0xff29d698},
    {"Lavender", 0xffe384e3},
    {"Cerulean", 0xff2fbfde},
    {"Forest", 0xff51b858},
    {"Rose", 0xfff76fa4},
    {"Mango", 0xffeda63b},
}};

}  // namespace

std::span<const TransitionType> allTransitionTypes() noexcept {
    return kTransitionTypes;
}

std::string_view transitionName(TransitionType type) noexcept {
    const auto i = std::int32_t(type);
    return i >= 1 && i <= 13 ? kTransitionNames[std::size_t(i)] : std::string_view();
}

std::optional<TransitionType> transitionFromName(std::string_view name) noexcept {
    for (TransitionType type : kTransitionTypes)
        if (transitionName(type) == name)
            return type;
    return std::nullopt;
}

bool isAudioTransition(TransitionType type) noexcept {
    return type == TransitionType::constantPower || type == TransitionType::constantGain;
}

std::string_view audioRoleName(AudioRole role) noexcept {
    const auto i = std::int32_t(role);
    return i >= 1 && i <= 4 ? kRoleNames[std::size_t(i)] : std::string_view();
}

std::optional<AudioRole> audioRoleFromName(std::string_view name) noexcept {
    for (std::size_t i = 0; i < kRoleNames.size(); ++i)
        if (kRoleNames[i] == name)
            return AudioRole(i);
    return std::nullopt;
}

std::string_view timeInterpolationName(TimeInterpolation interpolation) noexcept {
    switch (interpolation) {
        case TimeInterpolation::frameBlending:
            return "Frame Blending";
        case TimeInterpolation::opticalFlow:
            return "Optical Flow";
        default:
            return "Frame Sampling";
    }
}

std::string_view labelName(int label) noexcept {
    return label >= 1 && label <= 8 ? kLabels[std::size_t(label - 1)].name : std::string_view();
}

std::uint32_t labelColour(int label) noexcept {
    return label >= 1 && label <= 8 ? kLabels[std::size_t(label - 1)].colour : 0;
}

std::string_view clipKindName(ClipKind kind) noexcept {
    switch (kind) {
        case ClipKind::audio:
            return "audio";
        case ClipKind::text:
            return "text";
        case ClipKind::colour:
            return "color";
        case ClipKind::shape:
            return "shape";
        case ClipKind::nest:
            return "nest";
        case ClipKind::adjustment:
            return "adjustment";
        default:
            return "video";
    }
}

}  // namespace ardel
