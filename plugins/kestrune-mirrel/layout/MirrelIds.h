/*
 * Holds the ID strings under which the layout registers its parameters. The JUCE value tree state
 * finds and saves parameters by these strings, so a changed string no longer matches saved
 * sessions, and two equal strings would clash. The constants may be renamed freely; the names that
 * hosts show are set separately in the layout.
 */
#pragma once

namespace qel::mirrel::ids
{
// Grains.
inline constexpr const char* size = "size";
// Shown to the user as "Rate".
inline constexpr const char* density = "density";
inline constexpr const char* offset = "offset";
inline constexpr const char* feedback = "feedback";
inline constexpr const char* stretch = "stretch";
// Its value is an index into stretchLengths, so the order of that table matters to saved sessions.
inline constexpr const char* stretchLength = "stretchlen";
inline constexpr const char* freeze = "freeze";
inline constexpr const char* loopSync = "loopsync";
inline constexpr const char* shape = "shape";
inline constexpr const char* shapeFamily = "shapefamily";
inline constexpr const char* scatter = "scatter";
inline constexpr const char* reverse = "reverse";
// Shown as "Wide".
inline constexpr const char* stereo = "stereo";
inline constexpr const char* chance = "chance";
// Shown as "Random Mod"; the LFO's "Mod Rate", "Mod Sync" and "Mod On" are separate parameters.
inline constexpr const char* randomMod = "mod";
inline constexpr const char* bit = "bit";
// Runs from 0 to 100 like a percentage, but its text is a cutoff frequency.
inline constexpr const char* filter = "filter";
inline constexpr const char* resonance = "reso";
inline constexpr const char* drive = "drive";

// Pitch.
inline constexpr const char* scale = "scale";
inline constexpr const char* root = "root";
inline constexpr const char* scaleOn = "scaleon";
inline constexpr const char* pitchLow = "plow";
inline constexpr const char* pitchUnison = "puni";
inline constexpr const char* pitchHigh = "phigh";
inline constexpr const char* pitchMix = "pmix";

// Delay and reverb.
inline constexpr const char* leftTime = "ltime";
inline constexpr const char* rightTime = "rtime";
inline constexpr const char* delayLink = "dlink";
inline constexpr const char* delaySync = "dtsync";
inline constexpr const char* delayType = "dtype";
inline constexpr const char* delayFeedback = "dfb";
inline constexpr const char* delayMix = "dmix";
inline constexpr const char* delayOn = "delon";
inline constexpr const char* delayRoute = "droute";
inline constexpr const char* decay = "decay";
inline constexpr const char* reverbLowCut = "rlocut";
inline constexpr const char* reverbMix = "rmix";
inline constexpr const char* reverbOn = "revon";
inline constexpr const char* reverbRoute = "rroute";

// Mixer and output.
inline constexpr const char* dry = "dry";
inline constexpr const char* grains = "grains";
// A meta parameter, like the two levels that it links.
inline constexpr const char* mixerLink = "mlink";
inline constexpr const char* on = "on";
inline constexpr const char* level = "level";
// Registered through addEqPositionParameter(), apart from the row tables.
inline constexpr const char* eqPosition = "eq.pos";

// LFO.
inline constexpr const char* lfoRate = "lforate";
inline constexpr const char* lfoSync = "lfosync";
inline constexpr const char* lfoOn = "lfoon";
} // namespace qel::mirrel::ids
