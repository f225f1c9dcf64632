/*
 * Holds the parameter identifiers by which the delay binding and the page feed look values up. The
 * layout spells its delay rows out separately, without the prefix, so a change here needs the same
 * change there.
 */
#pragma once

namespace qel::talvik::ids
{
// The global controls.
inline constexpr const char* inputGain = "ingain";
inline constexpr const char* outputGain = "outgain";
inline constexpr const char* on = "on";
inline constexpr const char* chainOrder = "chain.order";
inline constexpr const char* eqPosition = "eq.pos";

// The delay section.
inline constexpr const char* delayOn = "dly.on";
inline constexpr const char* delayLeftTime = "dly.ltime";
inline constexpr const char* delayRightTime = "dly.rtime";
// Links the left and right times, despite its spelling. Tempo sync belongs to the time unit below,
// where off means synced.
inline constexpr const char* delayLink = "dly.sync";
inline constexpr const char* delayTimeUnit = "dly.timeunit";
inline constexpr const char* delayType = "dly.dtype";
inline constexpr const char* delayFeedback = "dly.fb";
inline constexpr const char* delayLevel = "dly.level";
inline constexpr const char* delayMix = "dly.mix";
inline constexpr const char* delayWear = "dly.tape";
inline constexpr const char* delayFlutter = "dly.flutter";
inline constexpr const char* delayDrift = "dly.mod";
inline constexpr const char* delayPhaser = "dly.phaser";
inline constexpr const char* delayLowCut = "dly.locut";
inline constexpr const char* delayHighCut = "dly.hicut";
} // namespace qel::talvik::ids
