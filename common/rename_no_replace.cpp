/*
 * Calls renameat2 with RENAME_NOREPLACE, resolving relative paths against the current directory
 * and reporting errors as system_message text.
 */
#include "common/rename_no_replace.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "common/system_error.h"

namespace fig {

Result<void> rename_no_replace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
        return make_error(system_message(errno));
    return {};
}

}  // namespace fig
