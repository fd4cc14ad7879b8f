/*
 * Builds a VST3 component and its edit controller straight from a bundle's factory and checks
 * which values the controller reads back. PluginHost loads the bundle first, so LoadedModule only
 * has to find a module that is already in the process; ControllerPair then creates, initialises
 * and connects the two objects. The parameters are listed once and every vector of values runs
 * parallel to that list, so one index means the same parameter throughout. Host, module and pair
 * are declared in that order because they are destroyed in reverse: releasing the pair's objects
 * runs code inside the module.
 */
#include "ControllerCommands.h"

#include "CheckList.h"
#include "HostOptions.h"
#include "PluginHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Has to stand before the include: without it the header also pulls in SDK source files, whose
// definitions the JUCE module compiles already.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

using namespace Steinberg;

namespace
{
// Gives back one reference instead of deleting; a VST3 object destroys itself when its count
// reaches zero.
struct Releaser
{
    void operator()(FUnknown* object) const
    {
        if (object != nullptr)
            object->release();
    }
};

// Holds exactly one reference, which must already belong to the caller. Wrapping a borrowed
// pointer would release it once too often.
template <typename Interface>
using Owned = std::unique_ptr<Interface, Releaser>;

// queryInterface adds a reference for the caller, so the result is adopted without another addRef.
// Empty when the object is null or does not offer the interface.
template <typename Interface>
Owned<Interface> query(FUnknown* object)
{
    void* found = nullptr;
    if (object == nullptr || object->queryInterface(Interface::iid, &found) != kResultOk)
        return {};
    return Owned<Interface>(static_cast<Interface*>(found));
}

// The factory of a bundle whose module JUCE's hosting has loaded (and entered) already.
class LoadedModule
{
public:
    explicit LoadedModule(const juce::File& bundle)
    {
        juce::Array<juce::File> binaries;
        bundle.getChildFile("Contents").findChildFiles(binaries, juce::File::findFiles, true, "*.so");
        // RTLD_NOLOAD yields a handle only for a library that is in the process already, so the
        // loop can try each .so under Contents and stop at the resident one. The successful call
        // raises the library's reference count, which the destructor lowers again.
        for (const auto& binary : binaries)
            if ((handle = dlopen(binary.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_NOLOAD)) != nullptr)
                break;
        if (handle == nullptr)
            throw HostFailure { "the module of " + bundle.getFullPathName() + " is not loaded" };

        using GetFactory = IPluginFactory* (*)();
        const auto getFactory = reinterpret_cast<GetFactory>(dlsym(handle, "GetPluginFactory"));
        factory.reset(getFactory != nullptr ? getFactory() : nullptr);
        if (factory == nullptr)
            throw HostFailure { "the module gives no plug-in factory" };
    }

    ~LoadedModule()
    {
        // Released by hand because members are destroyed only after this body, when dlclose may
        // already have unmapped the factory's code.
        factory.reset();
        dlclose(handle);
    }

    // Empty both when the factory refuses and when it reports success without an object. The new
    // object arrives with one reference, which the result takes over.
    template <typename Interface>
    Owned<Interface> create(const TUID classId) const
    {
        void* made = nullptr;
        if (factory->createInstance(classId, Interface::iid, &made) != kResultOk || made == nullptr)
            return {};
        return Owned<Interface>(static_cast<Interface*>(made));
    }

    // The first audio component class.
    bool findComponentClass(TUID classId) const
    {
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info {};
            // A factory may list other classes too, such as the edit controller, so the category
            // decides and not the position.
            if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
            {
                // The size comes from the type, since an array parameter is really a pointer and
                // sizeof(classId) would give the pointer's size.
                std::memcpy(classId, info.cid, sizeof(TUID));
                return true;
            }
        }
        return false;
    }

private:
    void* handle = nullptr;
    Owned<IPluginFactory> factory;
};

// A component and its edit controller, initialised and connected both ways: what a DAW holds
// for one instance.
class ControllerPair
{
public:
    // Undoes wire() in reverse. As wire() is not the constructor, this also runs when wire()
    // throws halfway, and the three flags tell how far it got. The references themselves go
    // afterwards, with the members.
    ~ControllerPair()
    {
        if (connected)
        {
            componentPoint->disconnect(controllerPoint.get());
            controllerPoint->disconnect(componentPoint.get());
        }
        if (controllerInitialised)
            controller->terminate();
        if (componentInitialised)
            component->terminate();
    }

    // To be called once, before handOverState() and getController(), which dereference what is
    // made here.
    void wire(const LoadedModule& module)
    {
        TUID componentClass {};
        if (!module.findComponentClass(componentClass))
            throw HostFailure { "the factory offers no audio component" };
        component = module.create<Vst::IComponent>(componentClass);
        // The assignment inside the condition records whether initialize() succeeded, so that the
        // destructor calls terminate() only on an initialised object.
        if (component == nullptr || !(componentInitialised = component->initialize(nullptr) == kResultOk))
            throw HostFailure { "the audio component could not be created" };

        TUID controllerClass {};
        // The component names its controller's class; one that names none ends in the failure
        // below.
        if (component->getControllerClassId(controllerClass) != kResultOk
            || (controller = module.create<Vst::IEditController>(controllerClass)) == nullptr
            || !(controllerInitialised = controller->initialize(nullptr) == kResultOk))
            throw HostFailure { "the edit controller could not be created" };

        componentPoint = query<Vst::IConnectionPoint>(component.get());
        controllerPoint = query<Vst::IConnectionPoint>(controller.get());
        if (componentPoint == nullptr || controllerPoint == nullptr)
            throw HostFailure { "the component and the edit controller cannot be connected" };
        componentPoint->connect(controllerPoint.get());
        controllerPoint->connect(componentPoint.get());
        connected = true;
    }

    // The component's state handed to the controller, as after a DAW restored a project.
    void handOverState()
    {
        // A new MemoryStream starts with a reference count of one, which Owned adopts.
        Owned<MemoryStream> state(new MemoryStream());
        if (component->getState(state.get()) != kResultOk)
            throw HostFailure { "the component gave no state" };
        // Writing left the position at the end; without the rewind the controller would find
        // nothing to read.
        state->seek(0, IBStream::kIBSeekSet, nullptr);
        const auto result = controller->setComponentState(state.get());
        // kNotImplemented is what the SDK's base controller answers when a plug-in does not
        // override the call, so it is no refusal.
        if (result != kResultOk && result != kNotImplemented)
            throw HostFailure { "the edit controller refused the component's state" };
    }

    Vst::IEditController& getController() { return *controller; }

private:
    Owned<Vst::IComponent> component;
    Owned<Vst::IEditController> controller;
    Owned<Vst::IConnectionPoint> componentPoint;
    Owned<Vst::IConnectionPoint> controllerPoint;
    bool componentInitialised = false;
    bool controllerInitialised = false;
    bool connected = false;
};

struct ControllerParameter
{
    // Values are read and set by this id, which need not equal the parameter's index.
    Vst::ParamID id = 0;
    juce::String title;
    bool listed = false;  // automatable or the bypass: what a DAW shows
};

std::vector<ControllerParameter> getControllerParameters(Vst::IEditController& controller)
{
    std::vector<ControllerParameter> result;
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        // Throws instead of skipping, so that positions in the result stay equal to the
        // controller's own indices, which the final table prints.
        if (controller.getParameterInfo(i, info) != kResultOk)
            throw HostFailure { "the edit controller gives no information on parameter " + juce::String(i) };
        const auto title = juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(info.title)));
        result.push_back({ info.id, title, (info.flags & (Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsBypass)) != 0 });
    }
    return result;
}

std::vector<double> readValues(Vst::IEditController& controller, const std::vector<ControllerParameter>& parameters)
{
    std::vector<double> values;
    for (const auto& p : parameters)
        values.push_back(controller.getParamNormalized(p.id));
    return values;
}
} // namespace

namespace ControllerCommands
{
int controllerValues(CommandLine& cl)
{
    const auto settings = takeHostSettings(cl);
    const auto seed = cl.takeInt("random-params");
    const auto sendTexts = cl.takeAll("send");
    cl.expectDone(1);

    std::vector<double> sends;
    for (const auto& text : sendTexts)
    {
        double value = 0.0;
        if (!parseDouble(text, value))
            throw UsageError { "--send expects a number, nan, inf or -inf, got \"" + text + "\"" };
        sends.push_back(value);
    }

    // JUCE's hosting loads and enters the module; its instance stays while the pair is used.
    const auto host = PluginHost::load(toFile(cl.getPositional(0)), settings);
    const LoadedModule module(PluginHost::findBundle(toFile(cl.getPositional(0))));
    ControllerPair pair;
    pair.wire(module);
    pair.handOverState();
    auto& controller = pair.getController();
    const auto parameters = getControllerParameters(controller);
    const auto numListed = std::count_if(parameters.begin(), parameters.end(), [](const auto& p) { return p.listed; });
    std::cout << "edit controller: " << parameters.size() << " parameters, " << numListed << " automatable or bypass\n";

    // Only listed parameters draw a number, in list order, so the same seed gives the same values
    // for the same plug-in. nextDouble() stays below 1.
    if (seed.has_value())
    {
        juce::Random random(*seed);
        for (const auto& p : parameters)
            if (p.listed)
                controller.setParamNormalized(p.id, random.nextDouble());
    }

    CheckList checks;
    auto values = readValues(controller, parameters);
    checks.check(std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v) && v >= 0.0 && v <= 1.0; }),
                 "every parameter reads a value in 0..1 before anything is sent");

    // Each round is judged against the one before. Sending 1.5 and then nan expects 1.0 first; if
    // a parameter then reads 0.9, that is one error, and nan is expected to leave it at 0.9, so
    // the same deviation is not counted twice.
    for (const auto sent : sends)
    {
        for (const auto& p : parameters)
            controller.setParamNormalized(p.id, sent);
        const auto after = readValues(controller, parameters);

        // A number is taken within 0..1; anything else changes nothing.
        const auto sentText = juce::String(sent);
        int wrong = 0;
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            const auto expected = std::isfinite(sent) ? juce::jlimit(0.0, 1.0, sent) : values[i];
            // The comparison is exact: a value the controller rounds to a step counts as wrong,
            // and so does a NaN read back, which equals nothing.
            if (after[i] == expected)
                continue;
            // Only the first ten deviations are reported one by one, but counting goes on: 25
            // wrong parameters give ten messages and a summary that says 25.
            if (++wrong <= 10)
                checks.check(false, "after " + sentText + " was sent, " + parameters[i].title + " (" + juce::String(parameters[i].id)
                                        + ") reads " + juce::String(after[i]) + ", expected " + juce::String(expected));
        }
        const auto what = std::isfinite(sent) ? juce::String("the value sent") : juce::String("before");
        checks.check(wrong == 0, sentText + " sent to all " + juce::String(parameters.size()) + " parameters: "
                                     + (wrong == 0 ? "every one reads back as " + what
                                                   : juce::String(wrong) + " read back otherwise than " + what));
        values = after;
    }

    std::cout << "index\tid\tname\tvalue\n";
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].listed)
            std::cout << i << "\t" << parameters[i].id << "\t" << parameters[i].title << "\t" << juce::String(values[i], 6) << "\n";
    return checks.finish("the edit controller's values");
}

juce::String getUsage()
{
    return R"(  controller-values BUNDLE [--random-params SEED] [--send VALUE ...]
                              makes a component and its edit controller from the bundle's
                              factory, wired as a DAW wires them (connected, the component's
                              state handed to the controller), sets the automatable parameters
                              to random values (SEED), then sends each VALUE (a number, nan,
                              inf or -inf) to every parameter of the controller and reads them
                              all back: a number must read back within 0..1, anything else
                              must change nothing
)";
}
} // namespace ControllerCommands
