/*
 * Hands callers a default-constructed QIcon, for which isNull() is true.
 */
#include "ui/about/program_icon.h"

namespace gw::ui {

QIcon ProgramIcon() { return QIcon(); }

}  // namespace gw::ui
