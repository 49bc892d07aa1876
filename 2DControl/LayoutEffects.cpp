// The layout elements of effects: "TransForm", "Scale", "AlphaBlend",
// "Circumgyrate" and "Animation", each aimed at the control of the element
// that holds its "Effects".
#include "2DControl/CtlBase.h"
#include "2DControl/EftTimed.h"
#include "2DControl/XMLInterfacePharse.h"

namespace {

// The values of a layout that gives no timing: one forward run of 1000 in steps of 50, which makes
// 20 steps.
struct STiming {
    std::uint32_t startTime = 0, elapse = 50, period = 1000;
    std::int32_t repeat = 1;
    bool backward = false;
};

void ReadStartTime(const CLayoutAttrs& attrs, STiming& timing) { attrs.Unsigned("start_time", timing.startTime); }

// A period of 0 would divide by zero at every step.
void ReadElapse(const CLayoutAttrs& attrs, STiming& timing)
{
    // Only a value that was read needs the test, since the default is 50. It also means the
    // attribute's text exists when it is dereferenced for the message.
    if (attrs.Unsigned("elapse", timing.elapse) && timing.elapse == 0)
        attrs.FailValue("elapse", *attrs.Text("elapse"));
}

void ReadPeriod(const CLayoutAttrs& attrs, STiming& timing) { attrs.Unsigned("period", timing.period); }
void ReadRepeat(const CLayoutAttrs& attrs, STiming& timing) { attrs.Integer("repeat_times", timing.repeat); }
void ReadBackward(const CLayoutAttrs& attrs, STiming& timing) { attrs.Boolean("enable_backward", timing.backward); }

// A run shorter than one step has no step size.
void CheckDuration(const CLayoutAttrs& attrs, const STiming& timing)
{
    // Compares the final values, so a default can fail too: "elapse" of 2000 without "period" is
    // refused against 1000, and the message then shows that default because there is no text to
    // quote. Equal values pass and give a single step.
    if (timing.period < timing.elapse)
        attrs.FailValue("period", attrs.Text("period").value_or(std::to_string(timing.period)));
}

void ReadTiming(const CLayoutAttrs& attrs, STiming& timing)
{
    ReadStartTime(attrs, timing);
    ReadElapse(attrs, timing);
    ReadPeriod(attrs, timing);
    ReadRepeat(attrs, timing);
    ReadBackward(attrs, timing);
}

// "startdirectly" then "name", read once the effect exists.
CEftTimed* Finish(const CLayoutAttrs& attrs, CEftTimed* effect, bool readsStart)
{
    // With readsStart false the attribute is not even read. The effect is a plain pointer because
    // it joined its target's effect list when it was constructed; the returned pointer is not a
    // second owner. Start comes before SetName, so whatever Start does happens while the name is
    // still empty.
    bool start = false;
    if (readsStart && attrs.Boolean("startdirectly", start) && start)
        effect->Start();
    if (const auto name = attrs.Text("name"))
        effect->SetName(*name);
    return effect;
}

// For attributes without a sensible default: a missing one is reported with an empty value. Only
// whole numbers are read, then widened to float for the effect.
float RequiredCoordinate(const CLayoutAttrs& attrs, const char* name)
{
    std::int32_t value = 0;
    if (!attrs.Integer(name, value))
        attrs.FailValue(name, "");
    return float(value);
}

CEftTimed* CreateEftTransform(CXMLInterfacePharse&, const CLayoutAttrs& attrs, CCtlBase* target)
{
    const float targetX = RequiredCoordinate(attrs, "targetx");
    const float targetY = RequiredCoordinate(attrs, "targety");
    STiming timing;
    ReadTiming(attrs, timing);
    CheckDuration(attrs, timing);
    // The layout's names shift here: "elapse" becomes the effect's period, the time between steps,
    // and "period" becomes its duration. The move starts from the target's position at this
    // moment, so the control must already have been placed.
    auto* effect = new CEftTransform(target, timing.elapse, target->m_x, target->m_y, targetX, targetY,
                                     timing.startTime, timing.period, timing.backward, timing.repeat);
    return Finish(attrs, effect, true);
}

CEftTimed* CreateEftScale(CXMLInterfacePharse&, const CLayoutAttrs& attrs, CCtlBase* target)
{
    // A rate of 1 is the unscaled size, so an axis whose rates are left out does not change.
    float startX = 1, startY = 1, endX = 1, endY = 1;
    attrs.Real("start_ratex", startX);
    attrs.Real("start_ratey", startY);
    attrs.Real("end_ratex", endX);
    attrs.Real("end_ratey", endY);
    STiming timing;
    // The same five readers as ReadTiming, called one by one so that the centre is read between
    // the period and the repeat count.
    ReadStartTime(attrs, timing);
    ReadElapse(attrs, timing);
    ReadPeriod(attrs, timing);
    std::int32_t centreX = 0, centreY = 0;
    attrs.Integer("centerx", centreX);
    attrs.Integer("centery", centreY);
    ReadRepeat(attrs, timing);
    ReadBackward(attrs, timing);
    CheckDuration(attrs, timing);
    auto* effect = new CEftScale(target, timing.elapse, float(centreX), float(centreY), startX, startY, endX, endY,
                                 timing.startTime, timing.period, timing.backward, timing.repeat);
    return Finish(attrs, effect, true);
}

CEftTimed* CreateEftAlphaBlend(CXMLInterfacePharse&, const CLayoutAttrs& attrs, CCtlBase* target)
{
    // Without attributes the fade runs from 0 up to 1.
    float startAlpha = 0, endAlpha = 1;
    attrs.Real("start_alpha_rate", startAlpha);
    attrs.Real("end_alpha_rate", endAlpha);
    STiming timing;
    ReadTiming(attrs, timing);
    CheckDuration(attrs, timing);
    auto* effect = new CEftAlphaBlend(target, timing.elapse, startAlpha, endAlpha, timing.startTime, timing.period,
                                      timing.backward, timing.repeat);
    return Finish(attrs, effect, true);
}

CEftTimed* CreateEftCircumgyrate(CXMLInterfacePharse&, const CLayoutAttrs& attrs, CCtlBase* target)
{
    // The defaults make one full turn about the z axis. With the default timing, 360 degrees over
    // 20 steps comes to 18 degrees a step. Angles stay in degrees, as the constructor expects.
    std::int32_t startAngle = 0, endAngle = 360, centreX = 0, centreY = 0, axisX = 0, axisY = 0, axisZ = 1;
    attrs.Integer("start_angle", startAngle);
    attrs.Integer("end_angle", endAngle);
    attrs.Integer("centerx", centreX);
    attrs.Integer("centery", centreY);
    attrs.Integer("axisx", axisX);
    attrs.Integer("axisy", axisY);
    attrs.Integer("axisz", axisZ);
    STiming timing;
    ReadTiming(attrs, timing);
    CheckDuration(attrs, timing);
    auto* effect = new CEftCircumgyrate(target, timing.elapse, float(centreX), float(centreY),
                                        D3DXVECTOR3(float(axisX), float(axisY), float(axisZ)), float(startAngle),
                                        float(endAngle), timing.startTime, timing.period, timing.backward,
                                        timing.repeat);
    return Finish(attrs, effect, true);
}

CEftTimed* CreateEftAnimation(CXMLInterfacePharse&, const CLayoutAttrs& attrs, CCtlBase* target)
{
    STiming timing;
    // -1 means no repeat limit, so a picture animation loops unless "repeat_times" says otherwise.
    // It must be set before ReadRepeat, which replaces it only when the attribute is given.
    timing.repeat = -1;
    ReadStartTime(attrs, timing);
    ReadElapse(attrs, timing);
    ReadRepeat(attrs, timing);
    const auto animation = attrs.Text("ani_name");
    if (!animation)
        attrs.Fail("xml error: ani_name must be specified");
    // The constructor takes no duration and no bounce, which is why "period" and "enable_backward"
    // are not read and CheckDuration is not called.
    auto* effect = new CEftAnimation(target, timing.elapse, animation->c_str(), timing.startTime, timing.repeat);
    // Passes false because a picture animation already runs from construction, so "startdirectly"
    // has no say here.
    return Finish(attrs, effect, false);
}

// These register by construction, during static initialisation. The first string is the tag as the
// layout writes it, which for the move has a capital F and so differs from the effect's own type
// name, "Transform".
const CLayoutEffectRegistrar s_transform("TransForm", "CreateEftTransform", &CreateEftTransform);
const CLayoutEffectRegistrar s_scale("Scale", "CreateEftScale", &CreateEftScale);
const CLayoutEffectRegistrar s_alphaBlend("AlphaBlend", "CreateEftAlphaBlend", &CreateEftAlphaBlend);
const CLayoutEffectRegistrar s_circumgyrate("Circumgyrate", "CreateEftCircumgyrate", &CreateEftCircumgyrate);
const CLayoutEffectRegistrar s_animation("Animation", "CreateEftAnimation", &CreateEftAnimation);

} // namespace
