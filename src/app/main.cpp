/*
 * Checks for a display first, so Qt starts only when CheckDisplay returns 0.
 */
#include "app/display_check.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  if (const int status = gw::app::CheckDisplay(argc, argv)) return status;
  return gw::app::RunGlyphwright(argc, argv);
}
