// The 135 parameters as a VST3 host sees them through the built bundle.
#include "HostFixture.h"

namespace talvorn::test
{
namespace
{
// One parameter as the host should see it: the string ID that its VST3 number is hashed from, and
// the display name.
struct Expected
{
    juce::String id, name;
};

// The host order, written out from its families: singles, then the step pairs, rhythm triples,
// patch triples, octave triples and LFO triples.
std::vector<Expected> expectedHostOrder()
{
    // The builder fills the list in host order, and the test compares it index by index, so moving
    // any one add call shifts every later expected entry.
    std::vector<Expected> order;
    auto add = [&](const juce::String& id, const juce::String& name) { order.push_back({id, name}); };
    // Seven entries per oscillator fill indices 0 to 13, so the singles start at 14 and
    // filter_cutoff lands at 16, which the test spot-checks below.
    for (int v = 1; v <= 2; ++v)
    {
        const auto vco = "vco" + juce::String(v);
        const auto name = "VCO" + juce::String(v);
        add(vco + "_wave", name + " Wave");
        add(vco + "_tune", name + " Tune");
        add(vco + "_main", name + " Main Level");
        add(vco + "_sub1_div", name + " SUB1 Division");
        add(vco + "_sub1_level", name + " SUB1 Level");
        add(vco + "_sub2_div", name + " SUB2 Division");
        add(vco + "_sub2_level", name + " SUB2 Level");
    }
    const char* singles[][2] = {{"scale_root", "Scale Root"},       {"quantize_mode", "Scale"},
                                {"filter_cutoff", "Filter Cutoff"}, {"filter_resonance", "Filter Resonance"},
                                {"filter_drive", "Filter Drive"},   {"vcf_eg_amount", "VCF EG Amount"},
                                {"vcf_attack", "VCF Attack"},       {"vcf_decay", "VCF Decay"},
                                {"vca_attack", "VCA Attack"},       {"vca_decay", "VCA Decay"},
                                {"daw_sync", "DAW Sync"},           {"manual_play", "Manual Play"},
                                {"manual_tempo", "Manual Tempo"},   {"seq_octave_range", "SEQ Octave Range"}};
    for (auto& s : singles)
        add(s[0], s[1]);
    // Interleaves the two sequencers step by step, two entries per step: seq1_step1, seq2_step1,
    // seq1_step2 and so on.
    auto steps = [&](int from, int to)
    {
        for (int k = from; k <= to; ++k)
            for (int s = 1; s <= 2; ++s)
                add("seq" + juce::String(s) + "_step" + juce::String(k),
                    "SEQ" + juce::String(s) + " Step " + juce::String(k));
    };
    // Three entries per rhythm: its division, then its routing to each sequencer.
    auto rhythms = [&](int from, int to)
    {
        for (int r = from; r <= to; ++r)
        {
            const auto id = "rhythm" + juce::String(r);
            const auto name = "Rhythm " + juce::String(r);
            add(id + "_division", name + " Division");
            add(id + "_to_seq1", name + " to SEQ1");
            add(id + "_to_seq2", name + " to SEQ2");
        }
    };
    // Steps and rhythms are each split into a 1-to-4 group here and a 5-to-8 group further down.
    // The running count is 36 after these steps, 54 after the first rhythms and 78 after the
    // patches.
    steps(1, 4);
    for (int s = 1; s <= 2; ++s)
    {
        const auto seq = "seq" + juce::String(s);
        const auto name = "SEQ" + juce::String(s);
        // The OSC name carries the sequencer's own number, so the second entry reads SEQ2 Assign
        // OSC2, while the SUB names stay the same for both.
        add(seq + "_assign_osc", name + " Assign OSC" + juce::String(s));
        add(seq + "_assign_sub1", name + " Assign SUB1");
        add(seq + "_assign_sub2", name + " Assign SUB2");
    }
    rhythms(1, 4);
    for (int p = 1; p <= 8; ++p)
    {
        add("patch" + juce::String(p) + "_source", "Patch " + juce::String(p) + " Source");
        add("patch" + juce::String(p) + "_destination", "Patch " + juce::String(p) + " Destination");
        add("patch" + juce::String(p) + "_amount", "Patch " + juce::String(p) + " Amount");
    }
    // This is index 78, one of the spot checks in the test below.
    add("master_volume", "Master Volume");
    steps(5, 8);
    add("seq1_length", "SEQ1 Length");
    add("seq2_length", "SEQ2 Length");
    rhythms(5, 8);
    add("seq1_direction", "SEQ1 Direction");
    add("seq2_direction", "SEQ2 Direction");
    // Twenty-four entries, three per k, bring the count to 127. The rhythm octave name ends in
    // OCT, not Octave.
    for (int k = 1; k <= 8; ++k)
    {
        add("seq1_step" + juce::String(k) + "_octave", "SEQ1 Step " + juce::String(k) + " Octave");
        add("seq2_step" + juce::String(k) + "_octave", "SEQ2 Step " + juce::String(k) + " Octave");
        add("rhythm" + juce::String(k) + "_octave", "Rhythm " + juce::String(k) + " OCT");
    }
    // This is index 127, checked below; the six LFO entries that follow end the list at index 134.
    add("rhythm_clock_div", "Rhythm Clock");
    add("vco2_follows_seq1", "VCO2 Follows SEQ1");
    for (int n = 1; n <= 2; ++n)
    {
        add("lfo" + juce::String(n) + "_rate", "LFO " + juce::String(n) + " Rate");
        add("lfo" + juce::String(n) + "_sync", "LFO " + juce::String(n) + " Sync");
        add("lfo" + juce::String(n) + "_wave", "LFO " + juce::String(n) + " Wave");
    }
    return order;
}

// Returns the hosted parameter's string ID, or an empty string for a parameter of any other type,
// which then fails the comparison against every expected ID.
juce::String hostedId(juce::AudioProcessorParameter* parameter)
{
    auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter);
    return hosted != nullptr ? hosted->getParameterID() : juce::String();
}

TEST_F(HostTest, ShowsThe135ParametersInHostOrderBeforeTheWrappersOwn)
{
    const auto expected = expectedHostOrder();
    // Checks the builder itself first, since a miscounted family would otherwise show up as a long
    // run of index mismatches.
    ASSERT_EQ(expected.size(), 135u);
    const auto& parameters = plugin().instance().getParameters();
    // Strictly more than 135, because the wrapper's own parameters follow the plug-in's; index 135
    // is read at the end of the test.
    ASSERT_GT(parameters.size(), 135);

    for (int i = 0; i < 135; ++i)
    {
        // The VST3 number is JUCE's hash of the string ID, so saved automation follows the IDs.
        EXPECT_EQ(hostedId(parameters[i]), juce::String(host::vst3ParameterIdFor(expected[size_t(i)].id)))
            << i << " " << expected[size_t(i)].id;
        // Allowing up to 100 characters means none of the expected names is shortened.
        EXPECT_EQ(parameters[i]->getName(100), expected[size_t(i)].name) << i;
    }
    // findParameter by ID must return the very object the host list holds at that index, which
    // ties the ID lookup to the host order.
    for (const auto& [index, id] : {std::pair<int, const char*>{16, "filter_cutoff"},
                                    {78, "master_volume"},
                                    {127, "rhythm_clock_div"},
                                    {134, "lfo2_wave"}})
        EXPECT_EQ(plugin().findParameter(id), parameters[index]) << id;
    // The first entry after the plug-in's 135 is the wrapper's bypass.
    EXPECT_EQ(parameters[135]->getName(100), "Bypass");
}

// A fresh instance sits at its power-on values, which differ from the defaults the parameters
// declare: the cutoff shows 7000 Hz now but 602 Hz as its default.
TEST_F(HostTest, ANewInstanceShowsThePowerOnSoundWhileDefaultsStayAsDeclared)
{
    auto* cutoff = plugin().findParameter("filter_cutoff");
    ASSERT_NE(cutoff, nullptr);
    EXPECT_EQ(cutoff->getText(cutoff->getValue(), 100), "7000 Hz");
    EXPECT_EQ(cutoff->getText(cutoff->getDefaultValue(), 100), "602 Hz");

    auto* step = plugin().findParameter("seq1_step2");
    ASSERT_NE(step, nullptr);
    EXPECT_NE(step->getValue(), step->getDefaultValue()) << "power-on step 0.25, default 0";
}

// Each text goes in through the hosted plug-in's text parsing and is read back as display text.
// Times typed in seconds are expected back as 628 ms for 0.628, 2.50 s for 2.5 and 10.0 s for 10.
TEST_F(HostTest, ValueTextsReachTheHost)
{
    struct Case
    {
        const char* id;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"filter_cutoff", "602", "602 Hz"},
        {"manual_tempo", "120", "120.0 BPM"},
        {"vcf_decay", "0.628", "628 ms"},
        {"vca_attack", "2.5", "2.50 s"},
        {"vca_decay", "10", "10.0 s"},
        {"filter_resonance", "0.5", "0.50"},
        {"vco1_wave", "Pulse / SUB Saw PWM", "Pulse / SUB Saw PWM"},
    };
    for (const auto& c : cases)
    {
        // The ASSERT stops at the first ID that can't be set from text, since the display check
        // after it would only repeat that failure.
        ASSERT_TRUE(plugin().setParameterFromText(c.id, c.text)) << c.id;
        EXPECT_EQ(plugin().parameterText(c.id), c.expected) << c.id;
    }
}

} // namespace
} // namespace talvorn::test
