#pragma once

#include <functional>

namespace gw::app {

// The program's start-up and message loop: the application object and its title, the
// main window (which loads the picture named by the first argument), the hidden About
// box, the first show, then events until the main window closes. afterFirstShow, when
// given, runs once right after the first show has been processed. A failure of the start-up
// itself is told in one line on stderr, and the status is then 2.
int RunGlyphwright(int argc, char** argv, const std::function<void()>& afterFirstShow = {});

}  // namespace gw::app
