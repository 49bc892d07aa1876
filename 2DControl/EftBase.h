/*
 * CEftBase: a time-driven change of one element (fade, picture animation,
 * rotation, scale, move). An effect belongs to the element it animates from
 * the moment it is made; the element advances it once per frame unless it is
 * paused, and deletes it at its next update once an owner has marked it
 * finished, when the element's effects are cleared, or with the element.
 */
#pragma once

#include <string>

class CEftBase {
public:
    CEftBase() = default;
    CEftBase(const CEftBase&) = delete;
    CEftBase& operator=(const CEftBase&) = delete;
    virtual ~CEftBase() = default;

    // One frame of the effect.
    virtual void Update() = 0;
    virtual bool IsFinished() const = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual bool IsPaused() const = 0;
    // "AlphaBlend", "Animation", "Circumgyrate", "Scale" or "Transform".
    virtual const char* GetTypeName() const = 0;
    virtual void SetName(const std::string& name) = 0;
    virtual const std::string& GetName() const = 0;
    virtual void Stop() = 0;
};
