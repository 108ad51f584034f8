#pragma once
// Where the picture goes in the page: always at 4:3 and sharp.
#include "host/sdl/sdl_geometry.h"

namespace host {

// The picture in a view of `view` device pixels. Whole multiples, nothing
// filtered, wherever the largest that fits comes close to the largest 4:3
// fit (three quarters of its width or of its height): the page's header and footer
// give way on small windows, so 640 x 480 stays whole in an 800 x 600 window.
// Where it does not (a phone, or a high-density screen where one whole
// multiple would leave the picture small), the picture is prescaled by the
// whole multiples just above the fit and the browser shrinks that smoothly
// to the fit, so that no edge is more than a device pixel soft; a view
// smaller than the picture itself gets it shrunk from its own size.
Placement placeInPage(Size view, Size picture);

}  // namespace host
