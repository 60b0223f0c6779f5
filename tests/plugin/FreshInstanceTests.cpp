#include "processor/PluginProcessor.h"
#include "tests/support/GoldenRenders.h"
#include "tests/support/ProcessorRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

// A fresh instance set to a dark, quiet patch and played at its first sample must sound like the same
// note played later in the render, whatever the host did before the first block: no sweep from the
// filter's construction values, no fade from the power-on levels. The two notes still differ a
// little: the filter starts from rest under the first and the two oscillators beat; without the
// mend the first note was 12 to 15 dB brighter above 1 kHz and up to 3.9 dB louder.

namespace
{
using ProcessorRender::rate;
constexpr int blockSize = 512;
constexpr int window = 1440;        // the first 30 ms of a note
constexpr int secondNote = 24000;   // half a second in; the first note has died away by then
constexpr int renderLength = 26112; // whole blocks past the second note's window

const std::pair<const char*, float> darkQuietPatch[] = {
    {"filter_cutoff", 200.0f}, {"filter_resonance", 0.6f}, {"filter_drive", 3.0f}, {"vco1_main", 0.3f},
    {"master_volume", 0.5f},   {"vca_decay", 0.05f},       {"vcf_decay", 0.05f},   {"daw_sync", 0.0f},
};

void setPatch(QDVostrelAudioProcessor& processor)
{
    for (const auto& [id, value] : darkQuietPatch)
        processor.setParameterById(id, value);
}

juce::MemoryBlock patchState()
{
    QDVostrelAudioProcessor source;
    setPatch(source);
    juce::MemoryBlock state;
    source.getStateInformation(state);
    return state;
}

void loadState(QDVostrelAudioProcessor& processor)
{
    const auto state = patchState();
    processor.setStateInformation(state.getData(), int(state.getSize()));
}

void prepare(QDVostrelAudioProcessor& processor, double sampleRate = rate)
{
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
}

// A note at 0, released at a quarter second, and again at secondNote; the left channel.
std::vector<float> renderTwoNotes(QDVostrelAudioProcessor& processor)
{
    const ProcessorRender::Notes notes = {{0, juce::MidiMessage::noteOn(1, 48, 1.0f)},
                                          {12000, juce::MidiMessage::noteOff(1, 48)},
                                          {secondNote, juce::MidiMessage::noteOn(1, 48, 1.0f)}};
    return ProcessorRender::renderBlocks(processor, renderLength / rate, blockSize, notes).left;
}

double energyDb(const std::vector<float>& x, int from)
{
    double sum = 0.0;
    for (int i = from; i < from + window; ++i)
        sum += double(x[size_t(i)]) * x[size_t(i)];
    return 10.0 * std::log10(sum);
}

// Energy above 1 kHz, through a second-order Butterworth high-pass.
double energyAbove1kHzDb(const std::vector<float>& x, int from)
{
    auto highPass = GoldenRenders::Band::make(GoldenRenders::Band::highPass, 1000.0, 0.7071);
    double sum = 0.0;
    for (int i = from; i < from + window; ++i)
    {
        const double y = highPass.process(x[size_t(i)]);
        sum += y * y;
    }
    return 10.0 * std::log10(sum);
}

struct HostOrder
{
    const char* name;
    std::function<void(QDVostrelAudioProcessor&)> run;
    bool startsOnThePatch;
};
} // namespace

TEST(FreshInstance, TheFirstNoteSoundsLikeTheSameNoteLater)
{
    const HostOrder orders[] = {
        {"parameters set before prepareToPlay", [](auto& p) { setPatch(p), prepare(p); }, true},
        {"parameters set after prepareToPlay", [](auto& p) { prepare(p), setPatch(p); }, true},
        {"state loaded before prepareToPlay", [](auto& p) { loadState(p), prepare(p); }, true},
        {"state loaded after prepareToPlay", [](auto& p) { prepare(p), loadState(p); }, true},
        {"prepareToPlay twice, the patch between",
         [](auto& p) { prepare(p, 44100.0), setPatch(p), prepare(p); }, true},
        // Once a sample has been rendered, edits glide, also across a later prepareToPlay.
        {"the patch set after a rendered block, then prepareToPlay again",
         [](auto& p)
         {
             prepare(p);
             juce::AudioBuffer<float> buffer(2, blockSize);
             juce::MidiBuffer midi;
             p.processBlock(buffer, midi);
             setPatch(p);
             prepare(p);
         },
         false},
    };
    using ProcessorRender::Form;
    for (const Form form : {Form::reference, Form::wide, Form::plain})
        for (const auto& order : orders)
        {
            SCOPED_TRACE(std::string(ProcessorRender::formName(form)) + ", " + order.name);
            QDVostrelAudioProcessor processor;
            ProcessorRender::setForm(processor, form);
            order.run(processor);
            const auto out = renderTwoNotes(processor);

            const double brightnessFirst = energyAbove1kHzDb(out, 0) - energyDb(out, 0);
            const double brightnessLater = energyAbove1kHzDb(out, secondNote) - energyDb(out, secondNote);
            const double levelDifference = energyDb(out, 0) - energyDb(out, secondNote);
            if (order.startsOnThePatch)
            {
                EXPECT_NEAR(brightnessFirst, brightnessLater, 4.0)
                    << "the filter glides in at the first note";
                EXPECT_NEAR(levelDifference, 0.0, 1.5) << "the levels fade in at the first note";
            }
            else
            {
                EXPECT_GT(brightnessFirst - brightnessLater, 8.0) << "an edit after the first sample glides";
            }
        }
}
