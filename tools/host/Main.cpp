// talvorn-host: loads a VST3 bundle through JUCE's hosting, headless, for listings, renders,
// state round trips, screenshots of the editor and the editor under a real pointer.
#include "EditorScreenshot.h"
#include "HostedPlugin.h"
#include "InteractiveEditor.h"
#include "MidiSources.h"
#include "NativeWindowing.h"
#include "PluginInfo.h"
#include "RenderFiles.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <vector>

namespace
{

using namespace talvorn::host;

// Exit codes: 0 is success, exitFailure (1) covers runtime failures and a state round trip that
// changed something, and exitUsage (2) covers bad command lines.
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

// The PATTERNS placeholder is not literal text: printUsage swaps it for the built-in pattern
// names, so the list in the help always matches the pattern table.
const char* const usageText = R"(usage: talvorn-host <command> <bundle> [options]

  <bundle> is the .vst3 bundle folder (on Windows the DLL inside it is found by itself).

commands:
  info <bundle> [--out file.json] [--rate 48000] [--block 512] [--automatable]
      Name, vendor, category, version, buses and accepted layouts, MIDI buses, latency, tail
      (after preparing at --rate/--block), programs and every parameter in host order, as JSON.
      --automatable leaves out the wrapper's hidden MIDI-controller parameters.

  render <bundle> --out file.wav [--rate 48000] [--block 512] [--seconds 2] [--channels 2]
         [--midi file.mid | --pattern NAME] [--tempo BPM [--playing] [--start-ppq 0]]
         [--state-in file] [--set id=value ...] [--set-text id=text ...] [--midi-out file]
      Renders a 32-bit float WAV and prints its peak and RMS level. Without --tempo the plug-in
      gets no play head; with it the position advances per block while --playing. --midi-out
      writes the MIDI the plug-in sent back: a .mid file, or text lines
      "sample<TAB>kind<TAB>channel<TAB>data1<TAB>data2" for any other extension.
      Patterns: PATTERNS

  state <bundle> (--save file | --load file) [--component] [--set ...] [--set-text ...] [--out file.json]
      --save applies the sets and writes the state; --load reads a state into the instance.
      Both then print the parameter list as JSON. --component saves the component's own
      state (the plug-in's blob and JUCE's trailer) instead of the host's container;
      --load and --state-in accept either.

  state-roundtrip <bundle> [--component] [--set ...] [--set-text ...] [--out file.json]
      Applies the sets, saves, loads into a fresh instance and prints both parameter lists and
      their differences as JSON; exits with 1 when they differ.

  editor-screenshot <bundle> --out file.png [--width W] [--state-in file] [--set ...] [--set-text ...]
      Opens the plug-in's editor in a real window (on Linux an X display is needed: xvfb-run),
      asks for a width of W pixels if given, waits until the window holds still and saves the
      window's pixels of the editor as a PNG. Prints the picture's size.

  editor-interactive <bundle> --state-out file --log-out file [--width W] [--state-in file]
                     [--seconds 600]
      Opens the plug-in's editor in a real window named "talvorn-host editor" at the screen's
      top-left corner, at a width of W pixels if given, for a person or a script (e.g. xdotool)
      to use. Prints "editor open: W x H" once it is shown. Closes when a line, or the end,
      arrives on standard input, or after --seconds; then writes the state (as "state --save"
      does) and the log of every edit the plug-in sent the host, in order, one line each:
      "milliseconds<TAB>begin|change|end<TAB>VST3 number<TAB>name<TAB>normalised value<TAB>text".
      Start it from --state-in (made with "state --save file --set ..."): a plug-in may take
      parameter values into its sound engine only while it renders, which this command does not.

options:
  --set id=value       a parameter's normalised value (0 to 1); id is the plug-in's string
                       ID (e.g. filter_cutoff) or the VST3 parameter number in decimal
  --set-text id=text   a parameter set from a text the plug-in parses (e.g. "1000 Hz")
  --help               this text
)";

// Fills in the pattern names, joined with ", ", and flushes so the text appears even if the
// process exits right after.
void printUsage(std::ostream& out)
{
    out << juce::String(usageText).replace("PATTERNS", builtInPatternNames().joinIntoString(", "))
        << std::flush;
}

// Thrown for a bad command line; main prints it with a pointer to --help and returns exitUsage.
struct UsageError
{
    juce::String message;
};

// Thrown when a valid request cannot be carried out (load, read, write or parameter lookup); main
// prints only the message and returns exitFailure.
struct Failure
{
    juce::String message;
};

// Options after the command and bundle: "--name value", "--flag", with some names repeatable.
class Options
{
public:
    // A flag is stored as one empty entry, so has() sees it. A value-taking name always consumes
    // the next argument, even one starting with "--". Repeats append. For example, "--set a=1
    // --set b=0.5 --playing" gives --set = {"a=1", "b=0.5"} and --playing = {""}. Any name not in
    // the command's table throws, so each command accepts only its listed options.
    Options(const std::vector<juce::String>& args, const std::map<juce::String, bool>& known)
    {
        for (size_t i = 0; i < args.size(); ++i)
        {
            const auto& name = args[i];
            const auto it = known.find(name);
            if (it == known.end())
                throw UsageError{"unknown option " + name};
            const bool takesValue = it->second;
            if (!takesValue)
            {
                values[name].add({});
                continue;
            }
            // A value-taking option as the last argument has nothing to consume.
            if (i + 1 >= args.size())
                throw UsageError{name + " needs a value"};
            values[name].add(args[++i]);
        }
    }

    bool has(const juce::String& name) const { return values.count(name) > 0; }
    juce::StringArray all(const juce::String& name) const
    {
        return has(name) ? values.at(name) : juce::StringArray();
    }
    // The last occurrence wins: "--rate 44100 --rate 48000" yields "48000". Only all() sees the
    // earlier ones.
    juce::String text(const juce::String& name, const juce::String& fallback = {}) const
    {
        return has(name) ? values.at(name)[values.at(name).size() - 1] : fallback;
    }

    // The check only filters characters, so "1e3" passes and is read as 1000. Letters, units or
    // commas are rejected. Range checks are left to the caller.
    double number(const juce::String& name, double fallback) const
    {
        if (!has(name))
            return fallback;
        const auto t = text(name).trim();
        if (t.isEmpty() || !t.containsOnly("0123456789.-+eE"))
            throw UsageError{name + " needs a number, not " + t};
        return t.getDoubleValue();
    }

private:
    std::map<juce::String, juce::StringArray> values;
};

// Relative paths are resolved against the current working directory, not the executable's folder.
juce::File fileArgument(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

// Turns a null load result into a Failure carrying the loader's own error text.
std::unique_ptr<HostedPlugin> loadPlugin(const juce::String& bundle, double rate, int block)
{
    juce::String error;
    auto plugin = HostedPlugin::load(fileArgument(bundle), error, rate, block);
    if (plugin == nullptr)
        throw Failure{error};
    return plugin;
}

// Applies every --set first and then every --set-text, each in command-line order, so a text set
// wins over a numeric set for the same id. Each assignment is split at its first '=', so
// "label=a=b" gives id "label" and value "a=b".
void applySets(HostedPlugin& plugin, const Options& options)
{
    auto split = [](const juce::String& assignment)
    {
        if (!assignment.containsChar('='))
            throw UsageError{"expected id=value, not " + assignment};
        return std::pair{assignment.upToFirstOccurrenceOf("=", false, false),
                         assignment.fromFirstOccurrenceOf("=", false, false)};
    };

    for (const auto& assignment : options.all("--set"))
    {
        const auto [id, value] = split(assignment);
        // Only the characters are checked here, and they are checked after trimming; the value is
        // not clamped to 0..1 at this point.
        if (!value.trim().containsOnly("0123456789.eE+-") || value.trim().isEmpty())
            throw UsageError{"--set needs a normalised number: " + assignment};
        // setParameter reports whether the id was found, and an unknown id becomes a Failure
        // rather than a usage error.
        if (!plugin.setParameter(id, value.getFloatValue()))
            throw Failure{"no parameter " + id};
    }
    for (const auto& assignment : options.all("--set-text"))
    {
        const auto [id, value] = split(assignment);
        if (!plugin.setParameterFromText(id, value))
            throw Failure{"no parameter " + id};
    }
}

// Without --out the text goes to standard output; with it the file's whole contents are replaced.
void writeOutput(const juce::String& text, const Options& options)
{
    if (!options.has("--out"))
    {
        std::cout << text << std::flush;
        return;
    }
    const auto file = fileArgument(options.text("--out"));
    if (!file.replaceWithText(text))
        throw Failure{"cannot write " + file.getFullPathName()};
}

// A missing or unreadable file becomes a Failure naming the full resolved path.
juce::MemoryBlock readFile(const juce::String& path)
{
    juce::MemoryBlock data;
    const auto file = fileArgument(path);
    if (!file.loadFileAsData(data))
        throw Failure{"cannot read " + file.getFullPathName()};
    return data;
}

// Defaults to 512 and requires a whole number from 1 to 65536, so "512.5" and "0" are both
// rejected.
int blockOption(const Options& options)
{
    const auto block = options.number("--block", 512.0);
    if (block < 1.0 || block > 65536.0 || block != std::floor(block))
        throw UsageError{"--block needs a whole number from 1 to 65536"};
    return static_cast<int>(block);
}

// Defaults to 48000. Unlike the block size, a fractional rate such as 44100.5 is accepted.
double rateOption(const Options& options)
{
    const auto rate = options.number("--rate", 48000.0);
    if (rate < 1000.0 || rate > 768000.0)
        throw UsageError{"--rate needs a sample rate from 1000 to 768000 Hz"};
    return rate;
}

//==============================================================================
int runInfo(const juce::String& bundle, const Options& options)
{
    // Rate and block size are used twice: stored for the description and passed to the loader, so
    // the latency and tail are those at that preparation.
    InfoOptions info;
    info.sampleRate = rateOption(options);
    info.blockSize = blockOption(options);
    info.automatableOnly = options.has("--automatable");
    auto plugin = loadPlugin(bundle, info.sampleRate, info.blockSize);
    writeOutput(toStableJson(describePlugin(*plugin, info)), options);
    return 0;
}

// All command-line checks run before the plug-in is loaded, so a usage mistake fails fast without
// a load.
int runRender(const juce::String& bundle, const Options& options)
{
    if (!options.has("--out"))
        throw UsageError{"render needs --out file.wav"};
    if (options.has("--midi") && options.has("--pattern"))
        throw UsageError{"give either --midi or --pattern"};
    if ((options.has("--playing") || options.has("--start-ppq")) && !options.has("--tempo"))
        throw UsageError{"--playing and --start-ppq need --tempo"};

    const auto rate = rateOption(options);
    const auto block = blockOption(options);
    const auto seconds = options.number("--seconds", 2.0);
    if (seconds <= 0.0 || seconds > 600.0)
        throw UsageError{"--seconds needs a length above 0 and up to 600"};
    const auto channels = options.number("--channels", 2.0);
    if (channels != 1.0 && channels != 2.0)
        throw UsageError{"--channels is 1 or 2"};

    RenderRequest request;
    // Length is rounded to the nearest sample: 2 s at 48000 Hz gives 96000, and 0.5 s at 44100 Hz
    // gives 22050.
    request.lengthSamples = static_cast<juce::int64>(std::llround(seconds * rate));
    if (options.has("--tempo"))
    {
        TransportSettings transport;
        // This fallback is never used, because the block only runs when --tempo was given and
        // number() then parses the given text.
        transport.bpm = options.number("--tempo", 120.0);
        if (transport.bpm <= 0.0)
            throw UsageError{"--tempo needs a positive tempo"};
        transport.playing = options.has("--playing");
        transport.startPpq = options.number("--start-ppq", 0.0);
        request.transport = transport;
    }
    if (options.has("--midi"))
    {
        juce::String error;
        // readMidiFile converts the file's times to samples at this render rate, so the same file
        // lines up with the audio at any --rate.
        if (!readMidiFile(fileArgument(options.text("--midi")), rate, request.midiIn, error))
            throw Failure{error};
    }
    else if (options.has("--pattern"))
    {
        // The pattern is generated for this rate and length, so note times scale with both; an
        // unknown name lists the valid ones.
        auto pattern = builtInPattern(options.text("--pattern"), rate, request.lengthSamples);
        if (!pattern.has_value())
            throw UsageError{"unknown pattern " + options.text("--pattern") + " (" +
                             builtInPatternNames().joinIntoString(", ") + ")"};
        request.midiIn = std::move(*pattern);
    }

    // The order matters: the mono layout is requested first, then --state-in is loaded, then the
    // sets are applied on top, so --set values override the loaded state, and only then is prepare
    // called.
    auto plugin = loadPlugin(bundle, rate, block);
    if (channels == 1.0 && !plugin->setMainOutput(juce::AudioChannelSet::mono()))
        throw Failure{"the plug-in refuses a mono output"};
    if (options.has("--state-in"))
        plugin->loadAnyState(readFile(options.text("--state-in")));
    applySets(*plugin, options);
    plugin->prepare(rate, block);

    const auto result = plugin->render(request);

    juce::String error;
    if (!writeFloatWav(fileArgument(options.text("--out")), result.audio, rate, error))
        throw Failure{error};
    if (options.has("--midi-out"))
    {
        // The tempo is needed for .mid timing; without --tempo, 120 BPM is assumed so that ticks
        // can still be computed.
        const auto bpm = request.transport.has_value() ? request.transport->bpm : 120.0;
        if (!writeMidiEvents(fileArgument(options.text("--midi-out")), result.midiOut, rate, bpm, error))
            throw Failure{error};
    }

    std::cout << "rendered " << juce::String(seconds, 3) << " s at " << rate << " Hz, "
              << result.audio.getNumChannels() << " channel(s), blocks of " << block << ", "
              << request.midiIn.size() << " MIDI event(s) in, " << result.midiOut.size() << " out\n"
              << levelSummary(result) << std::endl;
    return 0;
}

// The two has() calls are equal exactly when both or neither option was given, which covers both
// misuse cases with one test.
int runState(const juce::String& bundle, const Options& options)
{
    if (options.has("--save") == options.has("--load"))
        throw UsageError{"state needs exactly one of --save file and --load file"};

    // State commands take no --rate or --block, so the plug-in is always prepared at 48000 Hz with
    // 512-sample blocks.
    auto plugin = loadPlugin(bundle, 48000.0, 512);
    if (options.has("--save"))
    {
        applySets(*plugin, options);
        // --component selects the component's own state; otherwise the host container is saved.
        const auto state = options.has("--component") ? plugin->saveComponentState() : plugin->saveState();
        const auto file = fileArgument(options.text("--save"));
        if (!file.replaceWithData(state.getData(), state.getSize()))
            throw Failure{"cannot write " + file.getFullPathName()};
    }
    else
    {
        // The state is loaded first and the sets after it, so --set values are applied on top of
        // the loaded file.
        plugin->loadAnyState(readFile(options.text("--load")));
        applySets(*plugin, options);
    }
    writeOutput(toStableJson(describeParameters(*plugin, false)), options);
    return 0;
}

// Two separate instances are loaded, so a matching result means the values really travelled
// through the saved bytes.
int runStateRoundTrip(const juce::String& bundle, const Options& options)
{
    auto original = loadPlugin(bundle, 48000.0, 512);
    applySets(*original, options);
    const auto component = options.has("--component");
    const auto state = component ? original->saveComponentState() : original->saveState();

    auto restored = loadPlugin(bundle, 48000.0, 512);
    if (component)
        restored->loadComponentState(state);
    else
        restored->loadState(state);

    const auto before = describeParameters(*original, false);
    const auto after = describeParameters(*restored, false);

    juce::Array<juce::var> differences;
    // Compares parameters by position only up to the shorter list; a difference in count is caught
    // by the return statement instead.
    for (int i = 0; i < juce::jmin(before.size(), after.size()); ++i)
    {
        const auto& b = before[i];
        const auto& a = after[i];
        // Text must match exactly, while values may differ by up to 1e-6. For example, 0.5 against
        // 0.5000004 counts as equal if both show the same text.
        if (b["text"] != a["text"] ||
            std::abs(static_cast<double>(b["value"]) - static_cast<double>(a["value"])) > 1.0e-6)
        {
            auto* d = new juce::DynamicObject();
            d->setProperty("index", b["index"]);
            d->setProperty("name", b["name"]);
            d->setProperty("before", b["text"]);
            d->setProperty("after", a["text"]);
            differences.add(juce::var(d));
        }
    }

    auto* report = new juce::DynamicObject();
    report->setProperty("stateKind", component ? "component" : "host");
    report->setProperty("stateBytes", static_cast<juce::int64>(state.getSize()));
    report->setProperty("differences", differences);
    report->setProperty("before", before);
    report->setProperty("after", after);
    writeOutput(toStableJson(juce::var(report)), options);
    // Returns 1 if any parameter differs or if the two instances report different numbers of
    // parameters.
    return differences.isEmpty() && before.size() == after.size() ? 0 : exitFailure;
}

// An absent --width gives nullopt, so the editor keeps its own size; a given width must be a whole
// number from 1 to 16384.
std::optional<int> widthOption(const Options& options)
{
    if (!options.has("--width"))
        return std::nullopt;
    const auto width = options.number("--width", 0.0);
    if (width < 1.0 || width > 16384.0 || width != std::floor(width))
        throw UsageError{"--width needs a whole number of pixels from 1 to 16384"};
    return static_cast<int>(width);
}

// Unlike File::replaceWithData, leaves an empty file for no data: a log of no edits.
void writeFile(const juce::String& path, const void* data, size_t size)
{
    const auto file = fileArgument(path);
    // FileOutputStream writes at the end of an existing file, so deleting first makes this an
    // overwrite rather than an append.
    file.deleteFile();
    juce::FileOutputStream out(file);
    // With size 0, nothing is written but the opened stream still leaves an empty file.
    if (!out.openedOk() || !out.write(data, size))
        throw Failure{"cannot write " + file.getFullPathName()};
}

// The state and the sets are applied before the editor opens, so the picture shows those values.
int runEditorScreenshot(const juce::String& bundle, const Options& options)
{
    if (!options.has("--out"))
        throw UsageError{"editor-screenshot needs --out file.png"};
    ScreenshotRequest request;
    request.width = widthOption(options);

    auto plugin = loadPlugin(bundle, 48000.0, 512);
    if (options.has("--state-in"))
        plugin->loadAnyState(readFile(options.text("--state-in")));
    applySets(*plugin, options);

    juce::String error;
    const auto image = screenshotEditor(*plugin, request, error);
    // Let the plug-in finish closing its window before it is unloaded.
    pumpMessages(100);
    // Validity is checked only after the message pump, so the window still gets time to close when
    // the screenshot failed.
    if (!image.isValid())
        throw Failure{error};
    const auto file = fileArgument(options.text("--out"));
    if (!writePng(file, image, error))
        throw Failure{error};
    std::cout << "editor screenshot " << image.getWidth() << " x " << image.getHeight() << " written to "
              << file.getFullPathName() << std::endl;
    // A nonzero count of windowing errors tolerated during the run is reported after the success
    // line; it does not change the exit code.
    if (const auto errors = native::ignoredWindowingErrors(); errors > 0)
        std::cout << "(" << errors << " X error(s) ignored on the way)" << std::endl;
    return 0;
}

// Unlike the screenshot command, this one accepts no --set options; start values come only from
// --state-in.
int runEditorInteractive(const juce::String& bundle, const Options& options)
{
    if (!options.has("--state-out") || !options.has("--log-out"))
        throw UsageError{"editor-interactive needs --state-out file and --log-out file"};
    InteractiveRequest request;
    request.width = widthOption(options);
    // The time limit defaults to 600 s and must be a whole number of seconds from 1 to 86400.
    const auto seconds = options.number("--seconds", 600.0);
    if (seconds < 1.0 || seconds > 86400.0 || seconds != std::floor(seconds))
        throw UsageError{"--seconds needs a whole number of seconds from 1 to 86400"};
    request.timeLimitSeconds = static_cast<int>(seconds);

    auto plugin = loadPlugin(bundle, 48000.0, 512);
    if (options.has("--state-in"))
        plugin->loadAnyState(readFile(options.text("--state-in")));

    juce::String error;
    const auto log = runInteractiveEditor(*plugin, request, error);
    if (!log.has_value())
        throw Failure{error};
    // The state is saved after the window has closed, so it holds whatever was changed in the
    // editor. It is always in the host container format.
    const auto state = plugin->saveState();
    writeFile(options.text("--state-out"), state.getData(), state.getSize());
    // The log is written as UTF-8 bytes through writeFile, so a session with no edits still leaves
    // an empty log file.
    const auto text = log->toStdString();
    writeFile(options.text("--log-out"), text.data(), text.size());
    return 0;
}

//==============================================================================
struct Command
{
    const char* name;
    // The bool tells Options whether the name consumes the next argument (true) or is a flag
    // (false).
    std::map<juce::String, bool> options; // option name -> takes a value
    std::function<int(const juce::String& bundle, const Options&)> run;
};

// Built once on first use. Each entry's option map is the whole set Options accepts for that
// command, so an option listed for one command is an unknown option for another.
const std::vector<Command>& commands()
{
    static const std::vector<Command> table = {
        {"info", {{"--out", true}, {"--rate", true}, {"--block", true}, {"--automatable", false}}, runInfo},
        {"render",
         {{"--out", true},
          {"--rate", true},
          {"--block", true},
          {"--seconds", true},
          {"--channels", true},
          {"--midi", true},
          {"--pattern", true},
          {"--tempo", true},
          {"--playing", false},
          {"--start-ppq", true},
          {"--set", true},
          {"--set-text", true},
          {"--state-in", true},
          {"--midi-out", true}},
         runRender},
        {"state",
         {{"--save", true},
          {"--load", true},
          {"--component", false},
          {"--set", true},
          {"--set-text", true},
          {"--out", true}},
         runState},
        {"state-roundtrip",
         {{"--component", false}, {"--set", true}, {"--set-text", true}, {"--out", true}},
         runStateRoundTrip},
        {"editor-screenshot",
         {{"--out", true}, {"--width", true}, {"--state-in", true}, {"--set", true}, {"--set-text", true}},
         runEditorScreenshot},
        {"editor-interactive",
         {{"--state-out", true},
          {"--log-out", true},
          {"--width", true},
          {"--state-in", true},
          {"--seconds", true}},
         runEditorInteractive},
    };
    return table;
}

} // namespace

int main(int argc, char* argv[])
{
    // Called before any argument handling, so it runs for every invocation, including --help.
    talvorn::host::native::initialiseWindowing();

    std::vector<juce::String> args;
    // Arguments are read as UTF-8, so non-ASCII file names and parameter texts survive.
    for (int i = 1; i < argc; ++i)
        args.emplace_back(juce::CharPointer_UTF8(argv[i]));

    // No arguments prints the usage to stderr and exits with 2; an explicit help request prints it
    // to stdout and exits with 0.
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help")
    {
        printUsage(args.empty() ? std::cerr : std::cout);
        return args.empty() ? exitUsage : 0;
    }

    const auto command = std::find_if(commands().begin(), commands().end(),
                                      [&](const Command& c) { return args[0] == c.name; });
    try
    {
        if (command == commands().end())
            throw UsageError{"unknown command " + args[0]};
        // The bundle must be the second argument, and anything starting with "--" there is taken
        // as a missing bundle.
        if (args.size() < 2 || args[1].startsWith("--"))
            throw UsageError{args[0] + " needs a bundle"};

        // Options are parsed before the JUCE initialiser, so a usage error exits without bringing
        // up the GUI runtime.
        const Options options({args.begin() + 2, args.end()}, command->options);
        // The main thread is the message thread: VST3 wants its set-up and state calls there.
        juce::ScopedJuceInitialiser_GUI juce;
        // The initialiser stays alive for the whole run and is destroyed on return or on any
        // exception that unwinds through here.
        return command->run(args[1], options);
    }
    catch (const UsageError& e)
    {
        std::cerr << "talvorn-host: " << e.message << "\n(talvorn-host --help for usage)" << std::endl;
        return exitUsage;
    }
    catch (const Failure& e)
    {
        std::cerr << "talvorn-host: " << e.message << std::endl;
        return exitFailure;
    }
}
