/*
 * Reads ten floats by position into the named fields of a grain; v must point to ten readable
 * values, since neither null nor length is checked.
 */
#include "UI/Controls/Granulizer/GranulizerGrain.h"

GranulizerGrain GranulizerGrain::fromValues(const float* v)
{
    GranulizerGrain grain;
    grain.depth = v[0];
    grain.length = v[1];
    grain.horizontal = v[2];
    grain.kind = static_cast<int>(v[3]);
    grain.vertical = v[4];
    grain.thickness = v[5];
    grain.progress = v[6];
    grain.reverse = v[7] != 0.0f;
    grain.windowShape = v[8];
    grain.spare = v[9];
    return grain;
}
