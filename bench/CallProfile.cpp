// Renders a chosen number of calls of one length after a held note has settled, for counting
// instructions per render call under callgrind:
//   valgrind --tool=callgrind --toggle-collect='profiledCalls*' build/bench/call_profile 8 1000 [1]
// Arguments: frames per call, calls, and 1 for the worst-case patch (default: declared defaults).
#include <cstdlib>
#include <memory>
#include <vector>
#include "EnginePatches.h"
#include "KivoDSPKernel.h"
struct Engine
{
    Engine() : kernel(createKivoDSPKernel()), left(4096, 0.0f), right(4096, 0.0f)
    {
        kernel->init(2, 48000.0);
        kernel->modulationFeedbackOn = false;
        outputs[0] = left.data();
        outputs[1] = right.data();
        kernel->setBuffers(&outputs);
    }
    void set(unsigned long index, float value) { kernel->setParameter(index, value); }
    std::unique_ptr<KivoDSPKernel> kernel;
    std::vector<float> left, right;
    BufferList outputs;
};
__attribute__((noinline)) void profiledCalls(Engine& e, unsigned long frames, int n)
{
    for (int i = 0; i < n; ++i) e.kernel->process(frames, 0, 0);
}
int main(int argc, char** argv)
{
    Engine e;
    if (argc > 3 && std::atoi(argv[3]) == 1) enginepatches::applyWorstCase(e);
    const unsigned char bytes[3] = {0x90, 57, 100};
    e.kernel->handleMIDIEvent(bytes, 3, 0, 0);
    for (int i = 0; i < 400; ++i) e.kernel->process(256, 0, 0);
    profiledCalls(e, std::strtoul(argv[1], nullptr, 10), std::atoi(argv[2]));
    return 0;
}
