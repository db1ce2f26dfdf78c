#pragma once
// The built-in dark theme: the 77 colours a look-and-feel starts with.
namespace morvel {

class LookAndFeel;

class DefaultTheme {
public:
    static constexpr int kNumColours = 77;

    // Sets every entry of the theme, in the theme's order: absent ids are inserted, present ones
    // overwritten, so a second call restores the theme's colours.
    static void apply(LookAndFeel& lookAndFeel);
};

}  // namespace morvel
