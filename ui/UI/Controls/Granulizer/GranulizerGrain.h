#pragma once

// One grain of a granular engine as the granulizer display stores it; the owner hands each
// grain over as ten consecutive floats in this order.
struct GranulizerGrain
{
    // Ten floats -> one grain: the kind truncated toward zero, reverse when not 0.
    static GranulizerGrain fromValues(const float* values);

    float depth = 0.0f;      // start distance: z = depth / 10000 + 0.1
    float length = 0.0f;     // full extent in depth: length / 10000; also sets the fade
    float horizontal = 0.0f; // x = horizontal * 0.1
    int kind = 0;            // colour, 0 to 3
    float vertical = 0.0f;   // y = (vertical - 0.5) * 0.2 + 0.01
    float thickness = 0.0f;  // stroke width factor
    float progress = 0.0f;   // how far it has played, 0 to 1
    bool reverse = false;    // runs toward the viewer
    float windowShape = 0.0f; // steepness of the fade at both ends
    float spare = 0.0f;

    static constexpr int valuesCount = 10;
};
