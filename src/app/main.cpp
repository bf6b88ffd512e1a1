#include "app/startup.h"

int main(int argc, char** argv) {
  return gw::app::RunGlyphwright(argc, argv);
}
