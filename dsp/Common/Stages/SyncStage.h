#pragma once

#include "HostContext.h"
#include "ProcessBlock/Sync/Clock.h"

#include <cstdint>
#include <map>
#include <memory>

// Couples a tempo clock to the host's musical context: owns the clock and the buffer it writes its
// triggers into, and keeps the host's playing flag and tempo. Audio thread only.
class SyncStage
{
public:
    SyncStage();
    virtual ~SyncStage();

    SyncStage(const SyncStage&) = delete;
    SyncStage& operator=(const SyncStage&) = delete;

    virtual void init(double sampleRate);
    // Once per render call, before process.
    virtual void updateContext(MusicalContextStruct context, TransportStateStruct transport);

    std::map<uint64_t, uint64_t> parameterMap; // kernel parameter index -> stage parameter code
    std::unique_ptr<Clock> clock;
    float* triggerBuffer = nullptr;            // bufferSize floats: the clock's output
    uint64_t bufferSize = 4096;
    bool isPlaying = false;
    double tempo = 120.0;
};
