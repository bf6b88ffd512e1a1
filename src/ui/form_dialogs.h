#pragma once

#include <optional>
#include <string>

#include "platform/tcolor.h"

namespace gw::ui {

// What a file dialog is asked to show. Filter lists name|pattern pairs, the first one
// selected; OverwritePrompt asks before a confirmed name that exists is replaced;
// FileName is the path last confirmed in this dialog, filled in when it opens again;
// InitialFolder, when not empty, is where it opens. No request hides the read-only box
// or adds a default extension: a name typed without one is used as typed.
struct FileDialogRequest {
  std::string Filter;
  bool OverwritePrompt = false;
  std::string FileName;
  std::string InitialFolder;

  bool operator==(const FileDialogRequest&) const = default;
};

// The modal dialogs the form shows, so tests can answer them without a modal loop. Each
// call returns only once the user has answered.
class FormDialogs {
 public:
  virtual ~FormDialogs() = default;
  // The confirmed path, or nothing when cancelled.
  virtual std::optional<std::string> OpenFileName(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> SaveFileName(const FileDialogRequest& request) = 0;
  // Opens on initial; the confirmed colour, or nothing when cancelled.
  virtual std::optional<TColor> ChooseColor(TColor initial) = 0;
  // Shows the About box modally; its result means nothing to the main window.
  virtual void ShowAbout() = 0;
  // Asks, in a modal box with the question msg::kDiscardMarksText, whether marks not yet
  // saved may be discarded: true to discard them, false to go back.
  virtual bool ConfirmDiscardMarks() = 0;
};

}  // namespace gw::ui
