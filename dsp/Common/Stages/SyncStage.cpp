/*
 * Allocates a zeroed trigger buffer next to the clock, frees it with the stage, and forwards
 * sample rate and host context while keeping the playing flag and tempo.
 */
#include "SyncStage.h"

#include <cstdlib>
#include <new>

SyncStage::SyncStage() : clock(std::make_unique<Clock>())
{
    triggerBuffer = static_cast<float*>(std::calloc(bufferSize, sizeof(float)));
    if (triggerBuffer == nullptr)
        throw std::bad_alloc();
}

SyncStage::~SyncStage()
{
    std::free(triggerBuffer);
}

void SyncStage::init(double sampleRate)
{
    clock->init(1, sampleRate);
}

void SyncStage::updateContext(MusicalContextStruct context, TransportStateStruct transport)
{
    isPlaying = transport.isPlaying;
    tempo = context.tempo;
    clock->updateContext(context, transport);
}
