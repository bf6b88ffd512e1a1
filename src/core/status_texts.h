/*
 * Fixed wording that leads the user from opening a bitmap, through masking by picked or painted
 * colour, to the saved icon.
 */
#pragma once

// The status line's texts, set by the core's operations.
namespace gw::msg {

inline constexpr char kStatusFirst[] = "First Click on menu \"Open BMP\" to select input BMP.";
// These sizes are plain text, tied to no constant such as kMaskSize.
inline constexpr char kStatusInvalid[] =
    "Invalid picture. Please load 32x32(16c) or 48x48(256c) picture.";
inline constexpr char kStatusLoaded[] = "Click on menu \"Mask Icon\" to select way to mask icon.";
inline constexpr char kStatusSelectColor[] = "Select color in the picture to be transparent...";
inline constexpr char kStatusPaint[] = "Paint the transparent color on the picture...";
inline constexpr char kStatusSaved[] = "Your icon has been saved.";

}  // namespace gw::msg
