#pragma once

// Names of the preference keys the whole game shares. Shop item keys ("BallBg3", ...) are not
// here: they are the names of the shop's own objects.
namespace pd::PrefKeys {

inline constexpr const char* Dunks = "Dunks";
inline constexpr const char* Stars = "Stars";
inline constexpr const char* BallColor = "BallColor";
inline constexpr const char* CannonColor = "CannonColor";
inline constexpr const char* PaddleColor = "PaddleColor";
inline constexpr const char* CameraSize = "CameraSize";
inline constexpr const char* Agreed = "Agreed";
inline constexpr const char* ConsentSet = "ConsentSet";
inline constexpr const char* LoggedInToLeaderBoard = "LoggedInToLeaderBoard";
inline constexpr const char* SoundStatusIsOff = "SoundStatusIsOff";
inline constexpr const char* BGSoundStatusIsOff = "BGSoundStatusIsOff";

}  // namespace pd::PrefKeys
