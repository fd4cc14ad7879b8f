/*
 * Stores the channel count and sample rate a block runs with.
 */
#include "ProcessBlock.h"

void ProcessBlock::init(int newChannels, double newSampleRate)
{
    channels = newChannels;
    sampleRate = newSampleRate;
}
