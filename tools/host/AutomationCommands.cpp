/*
 * Drives a plug-in with random parameter values block by block and checks that it accepts them
 * silently and keeps them. A listener on the parameters collects what the plug-in reports while
 * the blocks are rendered, and a map remembers the value last sent to each parameter drawn. The
 * order matters: the listener is emptied and detached before the state is saved and restored, so
 * that round trip cannot add edits to the first check. Only then are the held values compared with
 * the map, and both results decide the exit code.
 */
#include "AutomationCommands.h"

#include "CheckList.h"
#include "HostOptions.h"
#include "PluginHost.h"

#include <cmath>
#include <iostream>
#include <map>
#include <mutex>

namespace
{
// Edits the plug-in reports to the host (JUCE's VST3 host turns performEdit into a value change
// of the host's parameter and beginEdit/endEdit into gestures). The host's own settings notify
// no one, so everything seen here comes from the plug-in; it may come on any thread.
class EditRecorder : public juce::AudioProcessorParameter::Listener
{
public:
    void parameterValueChanged(int index, float value) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // The index comes first, then a space, then the value or the gesture; the report in
        // automate splits the text at that first space to find the parameter again.
        edits.add(juce::String(index) + " " + juce::String(value, 6));
    }

    void parameterGestureChanged(int index, bool starting) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        edits.add(juce::String(index) + (starting ? " begin" : " end"));
    }

    // Copying and clearing happen under one lock, so an edit arriving from another thread lands
    // either in this list or in the next one, and none is lost between the two steps.
    juce::StringArray take()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        auto taken = edits;
        edits.clear();
        return taken;
    }

private:
    std::mutex mutex;
    juce::StringArray edits;
};

// A normalised value the parameter holds exactly: a step of a stepped one, a thousandth of
// a continuous one (the plug-in's finest host step), so no snapping answers it.
float valueItHolds(const juce::AudioProcessorParameter& p, float random)
{
    const int steps = p.getNumSteps();
    // A parameter with n steps has n - 1 intervals, so with 5 steps and a random 0.6 the product
    // 2.4 rounds to 2 and gives 0.5. Requiring more than one step avoids dividing by zero.
    if (p.isDiscrete() && steps > 1)
        return (float)std::round(random * (float)(steps - 1)) / (float)(steps - 1);
    return (float)std::round(random * 1000.0f) / 1000.0f;
}
} // namespace

namespace AutomationCommands
{
int automate(CommandLine& cl)
{
    auto settings = takeHostSettings(cl);
    const double seconds = cl.takeDouble("seconds").value_or(2.0);
    const int perBlock = cl.takeInt("per-block").value_or(4);
    const int seed = cl.takeInt("seed").value_or(1);
    // Must follow the last take, because an option nobody has taken by now is reported as unknown.
    // It also guarantees the one positional argument that is read below.
    cl.expectDone(1);
    // The positive form inside the negation also turns away NaN, which parseDouble accepts as a
    // number.
    if (!(seconds > 0.0 && seconds <= 600.0))
        throw UsageError { "--seconds must lie in (0, 600]" };
    if (perBlock < 1)
        throw UsageError { "--per-block must be at least 1" };

    auto host = PluginHost::load(toFile(cl.getPositional(0)), settings);
    host->prepare();
    auto& instance = host->getInstance();
    // Bypass is kept out of the draw, so no random value can switch it.
    const auto* bypass = instance.getBypassParameter();
    std::vector<juce::AudioProcessorParameter*> automated;
    for (auto* p : instance.getParameters())
        if (p->isAutomatable() && p != bypass)
            automated.push_back(p);
    if (automated.empty())
        throw HostFailure { "the plug-in has no parameter to automate" };

    EditRecorder recorder;
    // Listens to all parameters, not just the automated ones, so an edit to one the host never
    // touched is caught too.
    for (auto* p : instance.getParameters())
        p->addListener(&recorder);

    std::cout << "rate: " << settings.sampleRate << " Hz, block: " << settings.blockSize << " frames, "
              << perBlock << " of " << automated.size() << " parameters a block, " << seconds << " s rendered as fast as it goes, seed "
              << seed << "\n";

    // The seed fixes both the parameters chosen and their values, so a failing run can be repeated
    // with the seed printed above.
    juce::Random random(seed);
    std::map<juce::AudioProcessorParameter*, float> lastValues;
    TransportSettings transport;
    transport.playing = false;
    // Rounded up to whole blocks: 2 s at 48000 Hz in blocks of 512 is 187.5, so 188 are rendered.
    const auto blocks = (juce::int64)std::ceil(seconds * settings.sampleRate / settings.blockSize);
    for (juce::int64 b = 0; b < blocks; ++b)
    {
        std::vector<AutomationPoint> points;
        for (int i = 0; i < perBlock; ++i)
        {
            auto* p = automated[(size_t)random.nextInt((int)automated.size())];
            const float value = valueItHolds(*p, random.nextFloat());
            points.push_back({ 0, p, value });
            // A parameter may be drawn again, even within the same block; the later value replaces
            // the earlier one, as only the final value is checked.
            lastValues[p] = value;
        }
        host->render({}, settings.blockSize, transport, points);
    }
    // Edits the plug-in posts to its message thread arrive meanwhile.
    PluginHost::idle(100);
    const auto editsDuringRender = recorder.take();
    // The recorder is destroyed before the host, being declared after it, so the parameters must
    // let go of it first.
    for (auto* p : instance.getParameters())
        p->removeListener(&recorder);

    CheckList checks;
    for (const auto& edit : editsDuringRender)
    {
        const auto index = edit.upToFirstOccurrenceOf(" ", false, false).getIntValue();
        // The array's index operator gives a null pointer for an index out of range, hence the
        // null tests below.
        auto* p = instance.getParameters()[index];
        std::cout << "edit from the plug-in: " << (p != nullptr ? p->getName(1024) : juce::String(index)) << " "
                  << edit.fromFirstOccurrenceOf(" ", false, false);
        if (p != nullptr && lastValues.count(p) != 0)
            std::cout << " (the host's last value " << formatValue(lastValues[p]) << ")";
        std::cout << "\n";
    }
    checks.check(editsDuringRender.isEmpty(),
                 "the plug-in reported no edit of its own (" + juce::String(editsDuringRender.size()) + " reported)");

    // What the plug-in holds, as its edit controller tells a host after a restore of its own state.
    host->restoreState(host->saveState());
    int differing = 0;
    for (const auto& [p, value] : lastValues)
    {
        // The tolerance absorbs float rounding yet is a tenth of the 0.001 grid for continuous
        // values, so a neighbouring step still shows up as different.
        if (std::abs(p->getValue() - value) > 1e-4f)
        {
            ++differing;
            std::cout << "differs: " << p->getName(1024) << " holds " << formatValue(p->getValue()) << ", the host's last value "
                      << formatValue(value) << "\n";
        }
    }
    checks.check(differing == 0, juce::String(lastValues.size() - (size_t)differing) + " of " + juce::String(lastValues.size())
                                     + " automated parameters hold the host's last value");
    return checks.finish("the automation");
}

juce::String getUsage()
{
    return R"(  automate BUNDLE [--seconds S] [--per-block N] [--seed N]
                              renders S seconds (2) as fast as it goes with the editor closed
                              (the plug-in's timers run meanwhile on its own thread), setting
                              N (4) random parameters to random values they can hold before every
                              block, as a DAW's automation reaches a VST3 plug-in; fails when the
                              plug-in reports an edit to the host, or when a parameter does not
                              end at the host's last value
)";
}
} // namespace AutomationCommands
