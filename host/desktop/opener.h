#pragma once
// Opening addresses with the desktop's default handler (browser, mail, telephone).
#include <string>
#include <string_view>

#include "common/result.h"

namespace fig {

inline constexpr const char* address_not_allowed_message = "Only http, https, mailto and tel addresses can be opened";

// "http://", "https://", "mailto:" or "tel:" followed by a letter, digit or underscore.
bool is_openable_address(std::string_view address);

// Window's thread. Refuses other addresses with address_not_allowed_message; a failed
// launch reports the desktop's own text.
Result<void> open_address(const std::string& address);

}  // namespace fig
