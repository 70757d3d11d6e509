#pragma once
// The shape the 640 x 400 picture is shown in.

namespace host {

// FourThree: pixels 1.2 times as tall as wide, as on the original monitor.
enum class Aspect { FourThree, Square };

// Width over height of the picture as shown.
constexpr double pictureAspect(Aspect aspect) { return aspect == Aspect::Square ? 640.0 / 400.0 : 4.0 / 3.0; }

}  // namespace host
