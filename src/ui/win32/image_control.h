#pragma once

#include <cstdint>
#include <functional>

#include "platform/picture.h"
#include "platform/tcolor.h"
#include "ui/form_view.h"
#include "ui/win32/picture_dib.h"
#include "ui/win32/window.h"

namespace gw::win32 {

using ui::TCursor;

// An image control: shows a picture, stretched to fill the control or at its own size
// from the top-left corner, over a background colour where the picture leaves room.
// A left press holds the pointer for the control until the release, so every move and the
// release then arrive with coordinates relative to the control, possibly outside it.
class ImageControl : public Window {
 public:
  enum class Sizing { Stretch, AutoSize };
  enum class Button { Left, Right, Middle };

  void Create(HWND parent, const RECT& bounds, Sizing sizing);

  // Shows picture from now on; the control keeps its own copy of what to draw.
  void SetPicture(const Picture& picture);
  // One cell of the picture last set changed; asks for a redraw of that cell only.
  void PictureCellChanged(const Picture& picture, int x, int y);
  bool IsEmpty() const { return dib_.IsEmpty(); }
  // What shows where the picture does not cover the control, and under an icon's or
  // metafile's transparent parts.
  void SetBackColor(TColor color, const Picture& picture);

  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor) { cursor_ = cursor; }

  // Paints the control into dc, as WM_PAINT does.
  void Paint(HDC dc) const override;

  std::function<void(Button, std::int32_t, std::int32_t)> OnMouseDown;
  std::function<void(std::int32_t, std::int32_t)> OnMouseMove;
  std::function<void(Button, std::int32_t, std::int32_t)> OnMouseUp;
  // A left press and release over the control.
  std::function<void()> OnClick;
  // The hold of a left press was taken before its release: a menu, a box or another
  // window took the pointer.
  std::function<void()> OnCaptureLost;

 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  RECT PictureRect() const;
  LRESULT Press(Button button, LPARAM lParam);
  LRESULT Release(Button button, LPARAM lParam);

  Sizing sizing_ = Sizing::Stretch;
  PictureDib dib_;
  TColor backColor_ = 0;
  bool backColorSet_ = false;
  TCursor cursor_ = TCursor::crDefault;
  bool clickPending_ = false;
  bool holding_ = false;  // between a left press and its release, while the capture is ours
};

}  // namespace gw::win32
