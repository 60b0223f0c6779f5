#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's named colours. Colours that belong to a single drawing (panel layers, screws, knob,
// LED and arrow shades) stay with that drawing.
namespace palette
{
inline const juce::Colour backgroundColour{0xff0b0c0d};
inline const juce::Colour titleTextColour{0xffdad8cf};
inline const juce::Colour accentColour{0xff0bc7fb};
// Drawn with an alpha of its own everywhere except the alert window outline.
inline const juce::Colour separatorColour{0xff464746};
inline const juce::Colour controlFaceColour{0xff1f2021};
inline const juce::Colour knobTextColour{0xffe8e9ea};

// An alpha fraction as a byte: nearest, halves to even, 0 and 255 at the ends.
inline juce::uint8 alphaByte(float fraction)
{
    if (fraction <= 0.0f)
        return 0;
    if (fraction >= 1.0f)
        return 255;
    return (juce::uint8)juce::roundToInt(fraction * 255.0f);
}

inline juce::Colour withAlphaFraction(juce::Colour colour, float fraction)
{
    return colour.withAlpha(alphaByte(fraction));
}
} // namespace palette
