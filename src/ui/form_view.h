#pragma once

#include <string>

#include "core/icon_view.h"

namespace gw::ui {

// The pointer shapes the enlarged view shows over itself.
enum class TCursor { crDefault, crCross };

// What the form needs of a toolkit's main window: everything the core tells its view, and
// the few things the form itself does to the window.
class FormView : public IconView {
 public:
  // Image2.Cursor.
  virtual void SetViewCursor(TCursor cursor) = 0;
  // Gives up whatever holds the pointer (a control's capture, an open menu, a lit item of
  // the menu bar), so nothing goes on under the error box that follows.
  virtual void ReleasePointer() = 0;
  // A modal box with an error icon and one OK button; returns once it is closed.
  virtual void ShowError(const std::string& caption, const std::string& text) = 0;
};

}  // namespace gw::ui
