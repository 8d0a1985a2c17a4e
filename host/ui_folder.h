#pragma once
// Where the page's files are: shared by both hosts.
#include <string>

#include "common/result.h"

namespace fig {

// $FIGURARIUM_UI_DIR when set (for development and tests), else "ui" beside the folder of
// the executable (<exe dir>/../ui: repo/ui for build/figurarium-serve), else the installed
// page (<exe dir>/../../share/morvaleth-figurarium/ui for
// <prefix>/libexec/morvaleth-figurarium/figurarium-serve). The folder must hold index.html;
// the error says where it looked.
Result<std::string> find_ui_folder();

}  // namespace fig
