// The sound and the parameters as they were last made on purpose: renders in every maths form against
// the committed summaries, and every parameter against the committed listing. With TALVORN_MAKE_GOLDEN
// set to a folder (tools/make-golden-renders.sh does that), the tests write both files there instead.
#include "processor/ParameterTable.h"
#include "tests/support/GoldenRenders.h"
#include "tests/support/ProcessorRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using ProcessorRender::Form;

// A null result means the tests compare against the committed files. A set folder makes each test
// write its file instead, and every branch below switches on this.
const char* makeFolder()
{
    return std::getenv("TALVORN_MAKE_GOLDEN");
}

// The text as a C++ raw string, so that the tests compile it in.
void writeInclude(const std::string& name, const std::string& text)
{
    // The file is wrapped in R"golden( ... )golden" so that it can be #included as a string
    // literal, the way committedListing is. The text must therefore not contain the closing
    // delimiter.
    const std::string path = std::string(makeFolder()) + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << "R\"golden(\n" << text << ")golden\"\n";
    // ASSERT in a void function only ends this function on failure. The calling test goes on but
    // is marked failed.
    ASSERT_TRUE(out.good()) << "could not write " << path;
    std::printf("[ golden   ] wrote %s\n", path.c_str());
}

ProcessorRender::Notes notesOf(const std::vector<GoldenRenders::Key>& keys)
{
    ProcessorRender::Notes notes;
    for (const auto& key : keys)
        notes.emplace_back(key.sample, GoldenRenders::messageOf(key));
    return notes;
}

// %g keeps six significant digits, so 18000 prints as 18000 and 0.1f prints as 0.1. Differences
// below that precision don't show in the listing.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The four JUCE parameter classes are tried in turn; any other class is listed as "other".
const char* kindOf(juce::AudioProcessorParameter* parameter)
{
    if (dynamic_cast<juce::AudioParameterFloat*>(parameter) != nullptr)
        return "real";
    if (dynamic_cast<juce::AudioParameterInt*>(parameter) != nullptr)
        return "integer";
    if (dynamic_cast<juce::AudioParameterBool*>(parameter) != nullptr)
        return "switch";
    if (dynamic_cast<juce::AudioParameterChoice*>(parameter) != nullptr)
        return "choice";
    return "other";
}

// Every parameter as a host finds it on a new instance: index, ID, name, kind, range with the texts
// of its ends, default and power-on value with their texts, and the choices.
std::string parameterListing(QDVostrelAudioProcessor& processor)
{
    std::ostringstream out;
    for (auto* parameter : processor.getParameters())
    {
        // Parameters that are not ranged are left out of the listing entirely, so they also don't
        // count toward the size check below.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        if (ranged == nullptr)
            continue;
        const auto& range = ranged->getNormalisableRange();
        // The texts at normalised 0 and 1 are the texts of the range's two ends.
        const auto text = [ranged](float normalised) { return ranged->getText(normalised, 0).toStdString(); };
        out << ranged->getParameterIndex() << " " << ranged->getParameterID() << " \"" << ranged->getName(100)
            << "\" " << kindOf(ranged) << " " << number(range.start) << " to " << number(range.end) << " ("
            << text(0.0f) << " to " << text(1.0f) << ") interval " << number(range.interval) << " skew "
            << number(range.skew) << " | default "
            << number(ranged->convertFrom0to1(ranged->getDefaultValue())) << " \""
            << text(ranged->getDefaultValue()) << "\" | power-on "
            << number(ranged->convertFrom0to1(ranged->getValue())) << " \"" << text(ranged->getValue())
            << "\"";
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(ranged))
            out << " | choices " << choice->choices.joinIntoString(", ");
        out << "\n";
    }
    return out.str();
}

// The included file is the raw string that writeInclude produced.
const char committedListing[] =
#include "tests/golden/parameters.inc"
    ;

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Empty lines and lines starting with '#' are dropped, so the header lines written with the
    // files are never compared.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}
} // namespace

// The reference form makes the committed summaries; both builds of the fast form must match them too.
TEST(Golden, RendersInEveryMathsFormMatchTheCommittedSummaries)
{
    // In write mode this header starts the file. Every case then adds its summary lines below it.
    std::string made =
        "# The golden renders: 2 s of each case at 48 kHz in 512-sample blocks, reference form.\n"
        "# Per line: case, line, then the RMS of 20 ms of the render, of its band below 300 Hz,\n"
        "# around 1.2 kHz and above 4 kHz. Made by tools/make-golden-renders.sh.\n";
    for (const auto& c : GoldenRenders::cases())
        for (const Form form : {Form::reference, Form::plain, Form::wide})
        {
            // The wide form is skipped on a machine without the wide instructions, so there only
            // the plain and reference forms are checked.
            if (form == Form::wide && !QDVostrelAudioProcessor::hasWideInstructions())
                continue;
            // When writing, only the reference form is rendered, since it alone makes the
            // committed summaries.
            if (makeFolder() != nullptr && form != Form::reference)
                continue;
            const auto render = ProcessorRender::render(c.patch, c.settings, form,
                                                        GoldenRenders::renderLength / ProcessorRender::rate,
                                                        512, notesOf(c.keys));
            // Whole blocks can run past renderLength, so only the first renderLength samples are
            // summarised.
            ASSERT_GE(render.left.size(), size_t(GoldenRenders::renderLength));
            const auto summary = GoldenRenders::summarise(render.left.data(), GoldenRenders::renderLength);
            if (makeFolder() != nullptr)
                made += GoldenRenders::toText(c.name, summary);
            else
                EXPECT_TRUE(GoldenRenders::matchesCommitted(c.name, summary,
                                                            std::string(c.name) + ", " + formName(form)));
        }
    if (makeFolder() != nullptr)
        writeInclude("renders.inc", made);
}

TEST(Golden, ParametersMatchTheCommittedListing)
{
    QDVostrelAudioProcessor processor;
    const std::string listing = parameterListing(processor);
    if (makeFolder() != nullptr)
    {
        writeInclude("parameters.inc", "# Every parameter of a new instance as a host finds it. Made by "
                                       "tools/make-golden-renders.sh.\n" +
                                           listing);
        return;
    }
    const auto made = linesOf(listing), expected = linesOf(committedListing);
    // The listing must hold exactly one line per parameter in ParameterTable.
    EXPECT_EQ(made.size(), size_t(ParameterTable::numParameters));
    int shown = 0;
    // Compares line by line and reports at most ten differences. One inserted parameter shifts
    // every later line, and the cap keeps such a failure short. A line missing on either side
    // shows as "(none)".
    for (size_t k = 0; k < std::max(made.size(), expected.size()) && shown < 10; ++k)
    {
        const std::string a = k < made.size() ? made[k] : "(none)",
                          b = k < expected.size() ? expected[k] : "(none)";
        if (a != b)
        {
            ++shown;
            ADD_FAILURE()
                << "parameter " << k << " is\n  " << a << "\ntests/golden/parameters.inc has\n  " << b
                << "\nif a parameter was changed on purpose, run tools/make-golden-renders.sh and say so "
                   "in the commit";
        }
    }
}
