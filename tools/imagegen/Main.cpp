// Draws the editor's two pictures: the maker's wordmark and the product's title artwork, both PNG
// with alpha. The results are committed under resources/, so this runs only when they change:
//   talvorn_imagegen <output folder> [<folder holding DejaVuSans-Bold.ttf>]

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <iostream>

namespace
{
const juce::Colour accent{0xff0bc7fb};
const juce::Colour lightText{0xffdad8cf};

// Lays the text out as glyph outlines from the origin with the given extra kerning. placeCentred
// sets the final size and position later, so only the outline's shape matters here.
juce::Path letteringPath(const juce::Typeface::Ptr& face, const juce::String& text, float height,
                         float tracking)
{
    const auto font = juce::Font(face).withHeight(height).withExtraKerningFactor(tracking);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath(path);
    return path;
}

// Scales the path to the given width, keeping its proportions, centred on (cx, cy).
void placeCentred(juce::Path& path, float width, float cx, float cy)
{
    const auto bounds = path.getBounds();
    // Width alone sets the scale, and the height follows it: a path 500 wide placed at 600 grows
    // by 1.2 in both directions. The centre is moved to the origin first so that scaling does not
    // shift it.
    const float scale = width / bounds.getWidth();
    path.applyTransform(juce::AffineTransform::translation(-bounds.getCentreX(), -bounds.getCentreY())
                            .scaled(scale)
                            .translated(cx, cy));
}

void blur(juce::Image& image, float radius)
{
    // The bitwise or makes the kernel size odd so it has a centre pixel: radius 6 gives 12 | 1 =
    // 13.
    const int size = juce::roundToInt(radius * 2.0f) | 1;
    juce::ImageConvolutionKernel kernel(size);
    kernel.createGaussianBlur(radius);
    kernel.applyToImage(image, image, image.getBounds());
}

juce::Image drawWordmark(const juce::Typeface::Ptr& face)
{
    // A cleared, transparent canvas; the 600-wide letters leave 20 pixels on each side.
    juce::Image image(juce::Image::ARGB, 640, 123, true);
    juce::Graphics g(image);

    auto letters = letteringPath(face, "QUELDRAVE", 100.0f, 0.12f);
    placeCentred(letters, 600.0f, 320.0f, 54.0f);
    const auto bounds = letters.getBounds();

    // A vertical gradient from the top of the letters to their bottom, which is why both x values
    // are 0.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xfff4f2ea), 0.0f, bounds.getY(),
                                           lightText.darker(0.15f), 0.0f, bounds.getBottom(), false));
    g.fillPath(letters);

    // A thin rule under the letters, fading out at both ends.
    juce::ColourGradient rule(lightText.withAlpha(0.0f), bounds.getX(), 0.0f, lightText.withAlpha(0.0f),
                              bounds.getRight(), 0.0f, false);
    // The rule is transparent at its ends and most opaque in the middle. It sits 12 pixels below
    // the letters, is 3 pixels high and is as wide as the letters.
    rule.addColour(0.5, lightText.withAlpha(0.85f));
    g.setGradientFill(rule);
    g.fillRect(juce::Rectangle<float>(bounds.getX(), bounds.getBottom() + 12.0f, bounds.getWidth(), 3.0f));
    return image;
}

// A wave that swells in the middle and dies away at both ends.
juce::Path wavePath(float left, float right, float centreY, float amplitude)
{
    juce::Path wave;
    // The loop makes 401 points, the last at t = 1, so the wave ends exactly at right.
    constexpr int points = 400;
    for (int i = 0; i <= points; ++i)
    {
        const float t = (float)i / (float)points;
        // The envelope is 0 at both ends and 1 at t = 0.5, which keeps the ends of the wave flat.
        const float envelope = std::pow(std::sin(juce::MathConstants<float>::pi * t), 1.5f);
        const float x = left + t * (right - left);
        // The sine makes 3.5 cycles across the width, and y is subtracted because screen y grows
        // downwards. At t = 0.5 with centreY 163 and amplitude 14, sin(3.5π) = -1 gives y = 177.
        const float y =
            centreY - amplitude * envelope * std::sin(juce::MathConstants<float>::twoPi * 3.5f * t);
        if (i == 0)
            wave.startNewSubPath(x, y);
        else
            wave.lineTo(x, y);
    }
    return wave;
}

juce::Image drawTitle(const juce::Typeface::Ptr& face)
{
    constexpr int width = 417, height = 260;
    // The editor shows this picture from its 58th row on: the rows above stay empty, and the glow
    // dies out before the preset bar below the header.
    auto letters = letteringPath(face, "TALVORN", 100.0f, 0.10f);
    // The letters are centred on half of the 417-pixel width. The wave runs from 24 to 393, 24
    // pixels in from each side, and swings at most 14 pixels around row 163.
    placeCentred(letters, 360.0f, 208.5f, 112.0f);
    const auto wave = wavePath(24.0f, 393.0f, 163.0f, 14.0f);

    // The glow layer holds a wide stroke of the wave and faint letters, blurred together. It is
    // drawn first so the sharp strokes and letters lie over it.
    juce::Image glow(juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g(glow);
        g.setColour(accent.withAlpha(0.9f));
        g.strokePath(wave,
                     juce::PathStrokeType(7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour(accent.withAlpha(0.35f));
        g.fillPath(letters);
    }
    blur(glow, 6.0f);

    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    g.drawImageAt(glow, 0, 0);

    g.setColour(accent.withAlpha(0.55f));
    // Two strokes go on top of the glow: first a wider translucent one, then a thin bright core
    // over it.
    g.strokePath(wave,
                 juce::PathStrokeType(3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour(juce::Colour(0xffd9f6ff));
    g.strokePath(wave,
                 juce::PathStrokeType(1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto bounds = letters.getBounds();
    // A gradient with three stops from the top of the letters to their bottom, with lightText at
    // 55 percent. A thin dark outline is then stroked over the fill.
    juce::ColourGradient shade(juce::Colour(0xfff6f5ef), 0.0f, bounds.getY(), juce::Colour(0xffa9c9d2), 0.0f,
                               bounds.getBottom(), false);
    shade.addColour(0.55, lightText);
    g.setGradientFill(shade);
    g.fillPath(letters);
    g.setColour(juce::Colour(0xff050708).withAlpha(0.6f));
    g.strokePath(letters, juce::PathStrokeType(1.0f));
    return image;
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    // The file is deleted first because a file stream on an existing file writes after its end.
    // The function returns false when the file cannot be opened or the PNG cannot be written.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream(image, stream);
}
} // namespace

int main(int argc, char** argv)
{
    // Bad usage exits with 2; the failures below exit with 1.
    if (argc < 2)
    {
        std::cerr << "usage: talvorn_imagegen <output folder> [<font folder>]\n";
        return 2;
    }

    // A relative folder is resolved against the current working directory.
    const juce::File output(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]));
    const juce::File fonts(argc > 2 ? juce::String(argv[2])
                                    : juce::String("/usr/share/fonts/truetype/dejavu"));

    juce::MemoryBlock fontData;
    if (!fonts.getChildFile("DejaVuSans-Bold.ttf").loadFileAsData(fontData))
    {
        std::cerr << "talvorn-imagegen: no DejaVuSans-Bold.ttf in " << fonts.getFullPathName() << "\n";
        return 1;
    }
    // The typeface is built from the file's bytes, so the drawing does not depend on which fonts
    // are installed.
    const auto face = juce::Typeface::createSystemTypefaceFor(fontData.getData(), fontData.getSize());

    // The result is not checked; a folder that cannot be made shows up as a failed write below.
    output.createDirectory();
    // && stops at the first failure, so the title is neither drawn nor written when the wordmark
    // cannot be written.
    const bool written = writePng(drawWordmark(face), output.getChildFile("QueldraveLogo.png")) &&
                         writePng(drawTitle(face), output.getChildFile("TalvornTitle.png"));
    if (!written)
    {
        std::cerr << "talvorn-imagegen: could not write into " << output.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
