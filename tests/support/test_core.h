#pragma once

#include "core/icon_core.h"
#include "core/icon_view.h"

namespace gw::test {

// An icon core with a view that counts what it is told, as one object, so tests read the
// model and the view's record side by side.
class TestCore : public RecordingView, public IconCore {
 public:
  TestCore() : IconCore(static_cast<RecordingView&>(*this)) {}
};

}  // namespace gw::test
