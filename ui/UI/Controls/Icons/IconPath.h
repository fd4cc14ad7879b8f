#pragma once

#include <juce_graphics/juce_graphics.h>

// Vector icons drawn from proportions of the box they fill. Icons are outlines: users stroke
// (or fill) the path they return. The icons here ignore x and y and start at (0, 0).
class IconPath
{
public:
    virtual ~IconPath() = default;
    virtual juce::Path path(float x, float y, float width, float height) = 0;
};

// A hook arrow pointing left; the header mirrors it for redo.
class UndoPath : public IconPath
{
public:
    juce::Path path(float x, float y, float width, float height) override;
};

// The five face of a die.
class DicePath : public IconPath
{
public:
    juce::Path path(float x, float y, float width, float height) override;
};

// One period of a pulse wave, high for 30 % of it.
class SquareWaveformPath : public IconPath
{
public:
    juce::Path path(float x, float y, float width, float height) override;
};

class TriangleWaveformPath : public IconPath
{
public:
    juce::Path path(float x, float y, float width, float height) override;
};

class SawtoothWaveformPath : public IconPath
{
public:
    juce::Path path(float x, float y, float width, float height) override;
};

class NoiseWaveformPath : public IconPath
{
public:
    juce::Path path(float x, float y, float width, float height) override;
};

// A pulse with dashes marking its movable edge.
class PulseWidthPath : public IconPath
{
public:
    juce::Path path(float x, float y, float width, float height) override;
};

// Five points around (0.5 h, 0.5 h): only the height is used.
class StarPath : public IconPath
{
public:
    juce::Path path(float x, float y, float width, float height) override;
};

// An open box with an arrow leaving it.
class WebUrlPath : public IconPath
{
public:
    juce::Path path(float x, float y, float width, float height) override;
};

// A folder outline.
class PresetPackPath : public IconPath
{
public:
    juce::Path path(float x, float y, float width, float height) override;
};
