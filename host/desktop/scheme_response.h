#pragma once
// Building answers to the custom schemes' requests, with status and headers like HTTP.
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fig {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Answers request with body (owned by the answer afterwards) of length bytes. The content
// type goes into the headers too: WebKit runs an ES module only when it sees one.
void finish_scheme_request(WebKitURISchemeRequest* request, GInputStream* body, gint64 length, unsigned status,
                           std::string_view content_type, const HeaderList& headers);

// A short plain-text answer ("Not found") with the given status.
void finish_scheme_request_with_text(WebKitURISchemeRequest* request, unsigned status, std::string_view text,
                                     const HeaderList& headers = {});

}  // namespace fig
