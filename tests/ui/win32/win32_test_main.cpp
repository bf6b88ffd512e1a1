#include "platform/windows_api.h"

#include <commctrl.h>

#include <gtest/gtest.h>

// The window's tests: the common controls are set up once, as the program's start-up does.
int main(int argc, char** argv) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
