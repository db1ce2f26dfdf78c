/*
 * Gives names to the integer keys under which widget colours are stored and looked up, and holds
 * fixed colours for the few keys the theme leaves out. Drawing code passes a key to a findColour
 * call, on the widget or on the look-and-feel, and gets the colour back. There is no behaviour
 * here: the numbers themselves are the contract between whoever sets a colour and whoever reads
 * it.
 */
#pragma once
// The framework's colour ids: 32-bit integers grouped by widget in their upper bits. A widget
// looks each up with Component::findColour (its own override, then its look-and-feel's map,
// which the dark theme fills); an id held nowhere draws as opaque magenta.
#include "framework/graphics/colour/Colour.h"

namespace morvel {

// The enum is unscoped inside the struct, so names are written ColourId::labelText yet convert to
// int without a cast. Two names with equal values would compile and silently share one colour, so
// a new value has to be checked against the whole list. Each value is written out, so inserting a
// line does not shift the others.
struct ColourId {
    // clang-format off
    enum Id : int {
        textButtonBackground       = 0x1000100,
        // Also fills the ticked tick box and the selected radio disc, so a change shows on toggle
        // buttons too.
        textButtonBackgroundOn     = 0x1000101,
        textButtonText             = 0x1000102,
        textButtonTextOn           = 0x1000103,
        toggleButtonText           = 0x1006501,
        toggleButtonTick           = 0x1006502,
        // Read for a ticked box that is disabled; a radio disc fades toggleButtonTick instead.
        toggleButtonTickDisabled   = 0x1006503,
        drawableButtonText         = 0x1004010,
        // The step from an off id to its on id is not constant: 3 for this text, 1 for the
        // background below. Choose between the names, never by adding to a value.
        drawableButtonTextOn       = 0x1004013,
        drawableButtonBackground   = 0x1004011,
        drawableButtonBackgroundOn = 0x1004012,
        labelBackground            = 0x1000280,
        labelText                  = 0x1000281,
        labelOutline               = 0x1000282,
        labelEditorBackground      = 0x1000283,
        labelEditorText            = 0x1000284,
        labelEditorOutline         = 0x1000285,
        // Doubles as the fill of unticked boxes and unselected radio discs.
        textEditorBackground       = 0x1000200,
        textEditorText             = 0x1000201,
        textEditorSelection        = 0x1000202,
        textEditorSpare3           = 0x1000203,
        textEditorCaret            = 0x1000204,  // read only when set on the editor itself
        // Shared with the buttons: it outlines a face that is not toggled on, an unticked box and
        // an unselected radio disc.
        textEditorOutline          = 0x1000205,
        // Also the colour of the focus ring around buttons.
        textEditorFocusOutline     = 0x1000206,
        textEditorSpare7           = 0x1000207,
        sliderTrack                = 0x1001200,
        sliderThumb                = 0x1001300,
        sliderValueTrack           = 0x1001310,
        sliderArcFill              = 0x1001311,
        sliderArcTrack             = 0x1001312,
        sliderTextBoxText          = 0x1001400,
        sliderTextBoxBackground    = 0x1001500,
        sliderTextBoxSpare         = 0x1001600,
        sliderTextBoxOutline       = 0x1001700,
        comboBoxBackground         = 0x1000b00,
        // The values do not follow the order of the listing: this one lies below
        // comboBoxBackground.
        comboBoxText               = 0x1000a00,
        comboBoxOutline            = 0x1000c00,
        comboBoxSpare              = 0x1000d00,
        comboBoxArrow              = 0x1000e00,
        comboBoxFocusOutline       = 0x1000f00,
        popupMenuBackground        = 0x1000700,
        popupMenuText              = 0x1000600,
        popupMenuHeaderText        = 0x1000601,
        popupMenuHighlight         = 0x1000900,
        popupMenuHighlightText     = 0x1000800,
        spare0300                  = 0x1000300,
        scrollBarThumb             = 0x1000400,
        scrollBarTrack             = 0x1000401,
        spare2800                  = 0x1002800,
        spare2810                  = 0x1002810,
        spare2820                  = 0x1002820,
        tableHeaderText            = 0x1003800,
        tableHeaderBackground      = 0x1003810,
        tableHeaderOutline         = 0x1003820,
        tableHeaderHighlight       = 0x1003830,
        spare0500                  = 0x1000500,
        spare0501                  = 0x1000501,
        spare0502                  = 0x1000502,
        spare0503                  = 0x1000503,
        spare0504                  = 0x1000504,
        spare0505                  = 0x1000505,
        tabBarOutline              = 0x1005812,
        tabText                    = 0x1005813,
        tabFrontIndicator          = 0x1005814,
        tabFrontText               = 0x1005815,
        tabSpare00                 = 0x1005800,
        tabSpare01                 = 0x1005801,
        groupOutline               = 0x1005400,
        groupText                  = 0x1005410,
        progressBarBackground      = 0x1001900,
        progressBarFill            = 0x1001a00,
        tooltipBackground          = 0x1001b00,
        tooltipText                = 0x1001c00,
        tooltipOutline             = 0x1001c10,
        alertBackground            = 0x1001800,
        alertText                  = 0x1001810,
        alertOutline               = 0x1001820,
        windowBackground           = 0x1005700,
        // Not in the theme: read where held, else from a fixed fallback below.
        colourSelectorBackground   = 0x1007100,
        // A lookup that finds none of these four yields magenta rather than a failure, so a reader
        // has to find out whether the id is held before choosing the fallback.
        colourSelectorOutline      = 0x1007101,
        callOutBoxBackground       = 0x1007200,
        callOutBoxOutline          = 0x1007201,
    };
    // clang-format on

    // What the four ids outside the theme fall back to.
    static constexpr Colour kColourSelectorBackgroundFallback{0xff1b1d22};
    // The leading ff is the alpha byte, so the colour is opaque. Being constexpr static members,
    // these need no definition in a source file.
    static constexpr Colour kColourSelectorOutlineFallback{0xff3d414b};
    static constexpr Colour kCallOutBoxBackgroundFallback{0xff24262d};
    // Equal to the colour selector's outline but a separate constant; changing one leaves the
    // other as it is.
    static constexpr Colour kCallOutBoxOutlineFallback{0xff3d414b};
};

}  // namespace morvel
