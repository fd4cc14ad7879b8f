/*
 * Checks the filter display by splitting its curve into points and comparing their levels, and by
 * painting it and examining pixels. The fixture attaches a container to two real parameters; tests
 * then feed it through host values, the mouse or the kernel's feedback. A change reaches the
 * screen in two stages: update() picks it up and drops a stale path, and painting builds the new
 * one, so tests of the stored path call them in that order. Point 0 of a curve is the bottom left
 * corner, which puts column i at index i + 1.
 */
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "DSPKernel.h"
#include "LookAndFeel/Varnik.h"
#include "Parameters/Parameter.h"
#include "ProcessBlock/Filters/BiquadFilter.h"
#include "Processors/PluginProcessor.h"
#include "UI/Controls/Filter/FilterContainer.h"

using namespace quarzel::ui_test;

namespace
{
// Returns x1, y1 of the path's elements in drawing order. For moves and straight lines that pair
// is the end point; a closePath element has no point of its own and is skipped.
std::vector<juce::Point<float>> pointsOf(const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator i(path); i.next();)
        if (i.elementType != juce::Path::Iterator::closePath)
            points.emplace_back(i.x1, i.y1);
    return points;
}

// The level in dB that a point of the curve stands for.
float levelAt(const FilterView& view, juce::Point<float> point)
{
    // The height spans 48 dB with 0 dB in the middle, and y grows downwards. With h = 96 a decibel
    // is 2 pixels: y = 0 gives 96 / 2 - 24 = 24 dB, y = 48 gives 0 dB and y = 96 gives -24 dB.
    const float h = static_cast<float>(view.getHeight());
    return (h - point.y) / (h / 48.0f) - 24.0f;
}

// The engine's filter block run on a sine of `frequency` at 44.1 kHz: the level of its steady
// output relative to its input, in dB.
float engineLevel(BiquadFilterType type, int order, float cutoff, float resonance, float frequency)
{
    BiquadFilter filter(type, order, 2);
    filter.init(1, 44100.0);
    BiquadFilterParameters parameters;
    parameters.frequency = cutoff;
    parameters.q = resonance;
    std::vector<float> block(4096);
    double phase = 0.0, in = 0.0, out = 0.0;
    const double step = 2.0 * juce::MathConstants<double>::pi * frequency / 44100.0;
    // The first five passes, 20480 samples or about 0.46 s, only let the filter settle; measuring
    // them too would mix the start-up transient into the level. The phase runs on between passes,
    // so the sine has no jump at a block boundary.
    for (int pass = 0; pass < 6; ++pass)
    {
        std::vector<float> input(4096);
        for (auto& s : input)
        {
            s = static_cast<float>(std::sin(phase));
            phase += step;
        }
        // The filter overwrites the samples it is given, so the input is kept apart for the
        // comparison below.
        block = input;
        filter.process(block.data(), block.size(), 0, parameters);
        if (pass == 5)
            for (std::size_t i = 0; i < block.size(); ++i)
            {
                in += static_cast<double>(input[i]) * input[i];
                out += static_cast<double>(block[i]) * block[i];
            }
    }
    // Both sums are of squares, hence powers, so the factor is 10 and not 20. Half the input's
    // amplitude gives out / in = 0.25, about -6.02 dB.
    return static_cast<float>(10.0 * std::log10(out / in));
}

// Base of the display tests: a 300 by 200 container attached to the fixture's state, with a
// delegate that records its reports. Members are destroyed in reverse order, so control goes
// before the frame that holds it and the fixture whose parameters it points to.
class FilterDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cutoff = fixture.parameter("FilterCutoff");
        resonance = fixture.parameter("FilterResonance");
        ASSERT_TRUE(cutoff != nullptr && resonance != nullptr);
        control = std::make_unique<FilterContainer>(cutoff, resonance, "Filter");
        frame.hold(*control, {0, 0, 300, 200});
        control->attach(fixture.state());
        control->delegate = &delegate;
    }

    FilterView& view() { return *control->view; }
    juce::RangedAudioParameter& host(const char* id) { return *fixture.state().getParameter(id); }
    float plain(const char* id) { return host(id).convertFrom0to1(host(id).getValue()); }

    ProductFixture fixture;
    Parameter* cutoff = nullptr;
    Parameter* resonance = nullptr;
    TestFrame frame;
    std::unique_ptr<FilterContainer> control;
    RecordingDelegate delegate;
};
} // namespace

// The drawn response is what the engine's filter does to a sine, for every type the display
// shows and both orders.
TEST_F(FilterDisplayTest, ResponseMatchesTheEnginesFilter)
{
    struct Case
    {
        BiquadFilterType type;
        int order;
        float cutoff;
        float resonance;
    };
    const Case cases[] = {
        {BiquadFilterType::lowPass, 1, 1000.0f, 6.0f},   {BiquadFilterType::lowPass, 2, 2500.0f, -6.0f},
        {BiquadFilterType::highPass, 1, 800.0f, 3.0f},   {BiquadFilterType::highPass, 2, 300.0f, 12.0f},
        {BiquadFilterType::bandPass, 1, 2000.0f, 10.0f}, {BiquadFilterType::bandPass, 2, 500.0f, 0.0f},
        {BiquadFilterType::notch, 1, 1500.0f, 6.0f},     {BiquadFilterType::notch, 2, 4000.0f, -3.0f},
    };
    auto& v = view();
    const float w = static_cast<float>(v.getWidth());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(c.type) << " order " << c.order);
        // drawFilterPath takes neither type nor order but draws with what the view holds, so both
        // are set first.
        v.setType(c.type);
        v.setOrder(c.order);
        const auto points = pointsOf(v.drawFilterPath(c.cutoff, c.resonance, FilterView::frequencyScale,
                                                      FilterView::highestEvaluated, FilterView::highestFrequency));
        // The largest index read below is the view's width: the last column, width - 1, plus the
        // leading corner.
        ASSERT_GE(points.size(), static_cast<std::size_t>(v.getWidth()) + 1);
        int compared = 0;
        for (int i = 0; i < v.getWidth(); i += 7)
        {
            // The axis starts at 12 Hz and spans 11 octaves. For w = 275 an octave is 25 pixels,
            // so column 175 stands for 12 * 2^7 = 1536 Hz.
            const float f = 12.0f * std::pow(2.0f, static_cast<float>(i) / (w / 11.0f));
            if (f < 100.0f || f > 16000.0f)
                continue;
            const float drawn = levelAt(v, points[static_cast<std::size_t>(i) + 1]);
            const float engine = engineLevel(c.type, c.order, c.cutoff, c.resonance, f);
            if (engine < -20.0f)
            {
                // Near the bottom of the scale the exact level no longer counts, only that the
                // curve is down there as well.
                EXPECT_LT(drawn, -19.5f) << f;
                continue;
            }
            EXPECT_NEAR(drawn, std::min(engine, 24.0f), 0.25f) << f << " Hz";
            ++compared;
        }
        // Keeps the case from passing merely because nearly every column was skipped or too quiet
        // to compare.
        EXPECT_GT(compared, 5);
    }
}

// Doubling a level in dB means squaring the gain, as two equal sections in series do: 5 dB at
// order 1 must become 10 dB at order 2. The first curve is drawn without setting an order and
// relies on a new view starting at 1.
TEST_F(FilterDisplayTest, OrderTwoDoublesEachLevel)
{
    auto& v = view();
    v.setType(BiquadFilterType::lowPass);
    const auto one = pointsOf(v.drawFilterPath(3000.0f, 3.0f, FilterView::frequencyScale, FilterView::highestEvaluated,
                                               FilterView::highestFrequency));
    v.setOrder(2);
    const auto two = pointsOf(v.drawFilterPath(3000.0f, 3.0f, FilterView::frequencyScale, FilterView::highestEvaluated,
                                               FilterView::highestFrequency));
    ASSERT_EQ(one.size(), two.size());
    for (std::size_t i = 1; i + 2 < one.size(); i += 5)
    {
        const float single = levelAt(v, one[i]);
        // A level of 24 dB or more is held at the top of the view and no longer follows the rule,
        // so 10 dB is checked against 20 while 12 dB is passed over.
        if (std::abs(2.0f * single) < 23.0f)
            EXPECT_NEAR(levelAt(v, two[i]), 2.0f * single, 1e-3f) << i;
    }
}

// Every type but the low-pass returns to 0 dB at the right edge before closing along the bottom.
TEST_F(FilterDisplayTest, CurvesCloseAlongTheBottom)
{
    auto& v = view();
    const float w = static_cast<float>(v.getWidth()), h = static_cast<float>(v.getHeight());
    for (const auto type : {BiquadFilterType::lowPass, BiquadFilterType::highPass, BiquadFilterType::bandPass,
                            BiquadFilterType::notch})
    {
        v.setType(type);
        const auto points = pointsOf(v.drawFilterPath(1000.0f, 0.0f, FilterView::frequencyScale,
                                                      FilterView::highestEvaluated, FilterView::highestFrequency));
        EXPECT_EQ(points.front(), juce::Point<float>(0.0f, h));
        EXPECT_EQ(points.back(), juce::Point<float>(w, h));
        // The last point is the corner, so the one before it shows how the curve leaves the right
        // side. The low-pass stops at the last column, w - 1; the others reach w at half height,
        // which is 0 dB on the symmetric scale.
        const auto beforeLast = points[points.size() - 2];
        if (type == BiquadFilterType::lowPass)
            EXPECT_FLOAT_EQ(beforeLast.x, w - 1.0f);
        else
            EXPECT_EQ(beforeLast, juce::Point<float>(w, 0.5f * h));
    }
}

// A notch centred on a column: the level is -inf dB, the point a finite one below the view.
TEST_F(FilterDisplayTest, NotchCentreOnAColumnStaysFinite)
{
    // Cutting the margins to whole pixels can leave the view a pixel off 1100, so the formulas
    // below use its actual width.
    frame.hold(*control, {0, 0, 1100 + 2 * static_cast<int>(frame.metrics.getHorizontalMargin()) + 1, 400});
    auto& v = view();
    v.setType(BiquadFilterType::notch);
    // The axis formula for column 500, which lies 500 / (w / 11) = 5 * 1100 / w octaves above 12
    // Hz. At a width of exactly 1100 that is 12 * 2^5 = 384 Hz.
    const float centre = 12.0f * std::pow(2.0f, 5.0f * 1100.0f / static_cast<float>(v.getWidth()));
    const int column = static_cast<int>(std::round(5.0f * 1100.0f / static_cast<float>(v.getWidth()) *
                                                   static_cast<float>(v.getWidth()) / 11.0f));
    const auto points = pointsOf(v.drawFilterPath(centre, 0.0f, FilterView::frequencyScale,
                                                  FilterView::highestEvaluated, FilterView::highestFrequency));
    for (const auto& p : points)
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_GE(points[static_cast<std::size_t>(column) + 1].y, static_cast<float>(v.getHeight()));
}

// Cutoff and resonance drawn within their limits; the label shows the same values.
TEST_F(FilterDisplayTest, LabelShowsTheValuesWithinTheirLimits)
{
    struct Case
    {
        float cutoff, resonance;
        const char* text;
    };
    const Case cases[] = {{6000.0f, -6.0f, "F: 6000Hz / Q: -6.00dB"},
                          {20000.0f, 24.0f, "F: 20000Hz / Q: 24.00dB"},
                          {20.0f, -24.0f, "F: 20Hz / Q: -24.00dB"},
                          {632.5f, 1.5f, "F: 632Hz / Q: 1.50dB"}};
    for (const auto& c : cases)
    {
        host("FilterCutoff").setValueNotifyingHost(host("FilterCutoff").convertTo0to1(c.cutoff));
        host("FilterResonance").setValueNotifyingHost(host("FilterResonance").convertTo0to1(c.resonance));
        control->update();
        paint(*control);
        EXPECT_EQ(view().descriptionLabel.getText(), c.text);
    }
    // Values beyond the axis are drawn and labelled at the limits.
    view().setDescriptionLabelText(std::clamp(30000.0f, 12.0f, static_cast<float>(FilterView::highestFrequency)),
                                   std::clamp(40.0f, -24.0f, 24.0f));
    EXPECT_EQ(view().descriptionLabel.getText(), "F: 21940Hz / Q: 24.00dB");
    // The raw values go in here, so equal curves show that drawFilterPath limits its arguments
    // itself; for the label above, the test did the clamping.
    const auto high = pointsOf(view().drawFilterPath(30000.0f, 40.0f, FilterView::frequencyScale,
                                                     FilterView::highestEvaluated, FilterView::highestFrequency));
    const auto limit = pointsOf(view().drawFilterPath(21940.3f, 24.0f, FilterView::frequencyScale,
                                                      FilterView::highestEvaluated, FilterView::highestFrequency));
    EXPECT_EQ(high, limit);
}

// Edges and middle of the pad: cutoff 20 Hz, 20 kHz and their geometric mean; resonance ±24 dB.
// One undo step and one gesture per parameter for the whole drag.
TEST_F(FilterDisplayTest, DraggingSetsCutoffAndResonance)
{
    // A view of even width, so its middle is a whole pixel.
    const int margins = control->getWidth() - view().getWidth();
    // Adding the parity of the margins makes the view even: margins of 13 would leave 287 pixels
    // of 300, but leave 288 of 301.
    frame.hold(*control, {0, 0, 300 + (margins % 2), 200});
    frame.enableMouse();
    Mouse mouse(frame);
    auto& v = view();
    const float w = static_cast<float>(v.getWidth()), h = static_cast<float>(v.getHeight());
    ASSERT_EQ(v.getWidth() % 2, 0);
    GestureRecorder x(host("FilterCutoff")), y(host("FilterResonance"));
    mouse.press(v, {0.5f * w, 0.5f * h});
    // The middle is sqrt(20 * 20000) = 632.5 Hz. The pad runs logarithmically over the parameter's
    // range and not over the curve's axis, whose middle is 12 * 2^5.5, about 543 Hz.
    EXPECT_NEAR(plain("FilterCutoff"), 632.5f, 6.0f);
    mouse.drag(v, {-20.0f, -20.0f});
    EXPECT_NEAR(plain("FilterCutoff"), 20.0f, 0.05f);
    EXPECT_FLOAT_EQ(plain("FilterResonance"), 24.0f);
    mouse.drag(v, {w + 20.0f, h + 20.0f});
    EXPECT_NEAR(plain("FilterCutoff"), 20000.0f, 1.0f);
    EXPECT_FLOAT_EQ(plain("FilterResonance"), -24.0f);
    mouse.release(v, {w + 20.0f, h + 20.0f});
    // Held: the release leaves them where the drag ended.
    EXPECT_NEAR(plain("FilterCutoff"), 20000.0f, 1.0f);
    // A drag that opened a gesture for each move, or set a value before the begin or after the
    // end, would show in these counts.
    for (const auto* r : {&x, &y})
    {
        EXPECT_EQ(r->begins, 1);
        EXPECT_EQ(r->ends, 1);
        EXPECT_EQ(r->valuesOutsideGestures, 0);
    }
    EXPECT_EQ(undoSteps(*fixture.state().undoManager), 1);
    // The listener marked the curve for the next tick.
    EXPECT_TRUE(v.isDirty.load());
}

// A press on the text line starts a drag like anywhere else on the pad.
TEST_F(FilterDisplayTest, TheLabelDoesNotSwallowPresses)
{
    frame.enableMouse();
    Mouse mouse(frame);
    auto& label = view().descriptionLabel;
    mouse.press(view(), label.getBounds().getCentre().toFloat());
    EXPECT_TRUE(view().isDragging);
    mouse.release(view(), label.getBounds().getCentre().toFloat());
    // The label lies near the top, where resonance is high, so more than 10 dB shows that the
    // press was used as a position on the pad.
    EXPECT_GT(plain("FilterResonance"), 10.0f);
}

// The right button must not act as a press on the pad, so the cutoff stays put. The delegate gets
// one report with both parameters, as pointers to the very objects the container was built with.
TEST_F(FilterDisplayTest, RightClickReportsCutoffThenResonance)
{
    frame.enableMouse();
    Mouse mouse(frame);
    const float before = plain("FilterCutoff");
    mouse.click(view(), {40.0f, 40.0f}, true);
    EXPECT_FLOAT_EQ(plain("FilterCutoff"), before);
    ASSERT_EQ(delegate.reports.size(), 1u);
    ASSERT_EQ(delegate.reports[0].size(), 2u);
    EXPECT_EQ(delegate.reports[0][0].name, "FILTER CUTOFF");
    EXPECT_EQ(delegate.reports[0][0].parameter, cutoff);
    EXPECT_EQ(delegate.reports[0][1].name, "FILTER RESONANCE");
    EXPECT_EQ(delegate.reports[0][1].parameter, resonance);
}

// Type and order arrive from any thread and are drawn at the next tick; an idle tick rebuilds
// nothing.
TEST_F(FilterDisplayTest, TypeFromAnotherThreadIsDrawnAtTheNextTick)
{
    auto& v = view();
    control->update();
    paint(*control);
    const auto lowPass = pointsOf(v.responsePath);
    ASSERT_FALSE(lowPass.empty());
    control->update();
    EXPECT_FALSE(v.responsePath.isEmpty());
    // Joining at once makes the outcome certain: the setters have finished, on another thread,
    // before the path is read.
    std::thread([&] {
        control->setType(BiquadFilterType::highPass);
        control->setOrder(2);
    }).join();
    // The setters leave the drawn path alone; the tick throws it away and the next paint builds it
    // anew.
    EXPECT_EQ(pointsOf(v.responsePath), lowPass);
    control->update();
    EXPECT_TRUE(v.responsePath.isEmpty());
    paint(*control);
    EXPECT_EQ(pointsOf(v.responsePath),
              pointsOf(v.drawFilterPath(plain("FilterCutoff"), plain("FilterResonance"), FilterView::frequencyScale,
                                        FilterView::highestEvaluated, FilterView::highestFrequency)));
    EXPECT_EQ(v.getType(), BiquadFilterType::highPass);
    EXPECT_EQ(v.getOrder(), 2);
}

// The modulated twin follows the engine's published cutoff (a note) and resonance; grey hides it.
TEST_F(FilterDisplayTest, ModulatedTwinFollowsTheEngine)
{
    auto& kernel = *fixture.processor().kernel;
    auto& v = view();
    ASSERT_NE(v.xSource, nullptr);
    ASSERT_NE(v.ySource, nullptr);
    // The cutoff is published as a note and the resonance directly in dB, so xShown holds a note
    // too and is turned into hertz only for drawing.
    kernel.setFeedback(static_cast<unsigned long>(cutoff->index), noteFromFrequency(1500.0f));
    kernel.setFeedback(static_cast<unsigned long>(resonance->index), 9.0f);
    control->update();
    EXPECT_NEAR(v.xShown, noteFromFrequency(1500.0f), 1e-4f);
    EXPECT_EQ(v.yShown, 9.0f);
    paint(*control);
    // The expected cutoff also goes to a note and back, so rounding is equal on both sides and the
    // points can match exactly.
    EXPECT_EQ(pointsOf(v.modulatedResponsePath),
              pointsOf(v.drawFilterPath(frequencyFromNote(noteFromFrequency(1500.0f)), 9.0f,
                                        FilterView::frequencyScale, FilterView::highestEvaluated,
                                        FilterView::highestFrequency)));
    // A note beyond the scale draws at the highest frequency.
    kernel.setFeedback(static_cast<unsigned long>(cutoff->index), 2000.0f);
    control->update();
    paint(*control);
    EXPECT_EQ(pointsOf(v.modulatedResponsePath),
              pointsOf(v.drawFilterPath(21940.3f, 9.0f, FilterView::frequencyScale, FilterView::highestEvaluated,
                                        FilterView::highestFrequency)));

    control->setIsGrey(true);
    control->checkState();
    // No parameter has moved, so the curve is marked by hand to make the tick rebuild it in the
    // grey state.
    v.isDirty.store(true);
    control->update();
    paint(*control);
    EXPECT_TRUE(v.modulatedResponsePath.isEmpty());
}

// Pixels at two sizes: the fill in the main colour under the curve, nothing above it, and the
// darker twin where the modulated curve rises above the response.
TEST(FilterContainer, PaintsResponseAndModulatedTwin)
{
    for (const float height : {defaultEditorHeight, minimumEditorHeight})
    {
        SCOPED_TRACE(height);
        ProductFixture fixture;
        const float a = height / 360.0f;
        TestFrame frame(height);
        FilterContainer control(fixture.parameter("FilterCutoff"), fixture.parameter("FilterResonance"), "Filter");
        frame.hold(control, {0, 0, static_cast<int>(160.0f * a), static_cast<int>(90.0f * a)});
        control.attach(fixture.state());
        control.setMainColor(Varnik::green);
        for (const auto& [id, value] : {std::pair<const char*, float>{"FilterCutoff", 6000.0f}, {"FilterResonance", -6.0f}})
        {
            auto& host = *fixture.state().getParameter(id);
            host.setValueNotifyingHost(host.convertTo0to1(value));
        }
        auto& kernel = *fixture.processor().kernel;
        kernel.setFeedback(static_cast<unsigned long>(fixture.parameter("FilterCutoff")->index),
                           noteFromFrequency(15000.0f));
        kernel.setFeedback(static_cast<unsigned long>(fixture.parameter("FilterResonance")->index), -6.0f);
        control.update();
        const auto image = paint(control);
        const auto v = control.view->getBounds();
        // Turns fractions of the view into a pixel rectangle of the image. Sizes are at least one
        // pixel, because a width of 0.01 would be cut to 0 in a view narrower than 100 pixels.
        const auto local = [&](float fx, float fy, float fw, float fh) {
            return juce::Rectangle<int>(v.getX() + static_cast<int>(fx * static_cast<float>(v.getWidth())),
                                        v.getY() + static_cast<int>(fy * static_cast<float>(v.getHeight())),
                                        std::max(1, static_cast<int>(fw * static_cast<float>(v.getWidth()))),
                                        std::max(1, static_cast<int>(fh * static_cast<float>(v.getHeight()))));
        };
        // Low frequencies: the curve at 0 dB; just below it the solid main colour, above it nothing.
        EXPECT_GT(shareOf(image, local(0.1f, 0.53f, 0.15f, 0.04f), Varnik::green, 12), 0.9f);
        // From 0.1 to 0.25 of the width is about 26 to 81 Hz, far below the cutoff; heights 0.3 to
        // 0.4 are 9.6 down to 4.8 dB, above the flat curve.
        EXPECT_EQ(coverage(image, local(0.1f, 0.3f, 0.15f, 0.1f)), 0.0f);
        // Around 11 kHz the twin (cutoff 15 kHz) lies above the response (cutoff 6 kHz).
        const auto twin = Varnik::green.darker(1.0f).withAlpha(0.4f);
        // This spot covers about 10.6 to 11.5 kHz and -4.8 to -7.7 dB: the twin's curve still runs
        // above it, while the response has already fallen below it.
        EXPECT_GT(shareOf(image, local(0.89f, 0.6f, 0.01f, 0.06f), twin, 12), 0.8f);
    }
}

// The initialiser runs at program start and registers the cell; the lambda is called later, with a
// fixture. The bool only gives the call a place to run.
static const bool filterSheet = ControlsSheet::add(
    {"filter display", 120.0f, 70.0f, [](ProductFixture& fixture) -> std::unique_ptr<juce::Component> {
         auto control = std::make_unique<FilterContainer>(fixture.parameter("FilterCutoff"),
                                                          fixture.parameter("FilterResonance"), "Filter");
         control->attach(fixture.state());
         control->setMainColor(Varnik::blue);
         auto& host = *fixture.state().getParameter("FilterResonance");
         host.setValueNotifyingHost(host.convertTo0to1(9.0f));
         auto& kernel = *fixture.processor().kernel;
         kernel.setFeedback(static_cast<unsigned long>(fixture.parameter("FilterCutoff")->index),
                            noteFromFrequency(1200.0f));
         kernel.setFeedback(static_cast<unsigned long>(fixture.parameter("FilterResonance")->index), 9.0f);
         control->update();
         return control;
     }});

// The text line and the view in units of the editor height, at the default and both limits.
TEST(FilterContainer, LayoutInUnitsOfTheEditorHeight)
{
    for (const float height : {minimumEditorHeight, defaultEditorHeight, maximumEditorHeight})
    {
        SCOPED_TRACE(height);
        const float a = height / 360.0f;
        ProductFixture fixture;
        TestFrame frame(height);
        FilterContainer control(fixture.parameter("FilterCutoff"), fixture.parameter("FilterResonance"), "Filter");
        frame.hold(control, {0, 0, static_cast<int>(160.0f * a), static_cast<int>(90.0f * a)});
        const auto& m = frame.metrics;
        const float fh = m.getValueFontHeight();
        // Fatal because the sizes below derive from fh. At a = 1 it is 20 * 250 / 360 = 13.9
        // pixels, and the title line takes 1.2 times that, 16.7.
        ASSERT_NEAR(fh, 20.0f * a * 250.0f / 360.0f, 1e-4f);
        const float hm = m.getHorizontalMargin(), vm = m.getVerticalMargin(), title = 1.2f * fh;
        const auto& v = *control.view;
        EXPECT_EQ(v.getBounds(),
                  juce::Rectangle<int>(static_cast<int>(hm), static_cast<int>(vm + title),
                                       static_cast<int>(static_cast<float>(control.getWidth()) - 2.0f * hm),
                                       static_cast<int>(static_cast<float>(control.getHeight()) - 2.0f * vm - title)));
        // In the view's own coordinates: at a = 1 the line starts at 13.9 / 3, cut to 4, and is 13
        // pixels high.
        EXPECT_EQ(v.descriptionLabel.getBounds(),
                  juce::Rectangle<int>(0, static_cast<int>(fh / 3.0f), v.getWidth(), static_cast<int>(fh)));
        EXPECT_FLOAT_EQ(v.descriptionLabel.getFont().getHeight(), 0.8f * fh);
        EXPECT_EQ(v.descriptionLabel.getJustificationType(), juce::Justification::left);
    }
}
