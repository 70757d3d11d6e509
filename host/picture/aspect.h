#pragma once
// The shape the 640 x 400 picture is shown in.

namespace host {

// FourThree: pixels 1.2 times as tall as wide, as on the original monitor.
enum class Aspect { FourThree, Square };

// How the picture is scaled to a size that is not a whole multiple of it.
// Sharp: every output pixel inside a picture pixel has its colour and the
// one across an edge mixes the two by how much of each it covers, so every
// pixel looks the same size and edges stay crisp. Integer: the
// largest whole multiples that fit, as close to the shape as whole numbers
// allow, with black borders. Nearest: nearest neighbour to the full size
// (rows and columns of uneven width).
enum class Scaling { Sharp, Integer, Nearest };

// Width over height of the picture as shown.
constexpr double pictureAspect(Aspect aspect) { return aspect == Aspect::Square ? 640.0 / 400.0 : 4.0 / 3.0; }

}  // namespace host
