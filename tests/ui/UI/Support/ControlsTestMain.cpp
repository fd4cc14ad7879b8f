// Entry point of the interface tests: no X server is used (DISPLAY is removed before the
// framework starts), no web link is ever opened, and one GUI initialisation serves every test.
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "UI/LinkOpener.h"

namespace
{
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};
} // namespace

int main(int argc, char** argv)
{
    ::unsetenv("DISPLAY");
    // No test opens a browser: tests that follow links put a recorder here.
    LinkOpener::launcher = [](const juce::String&) { return false; };
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);
    return RUN_ALL_TESTS();
}
