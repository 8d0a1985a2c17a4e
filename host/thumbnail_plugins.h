#pragma once
// The page's thumbnail plug-ins, the same in both hosts:
//   thumbs:prepare  {assetUrls: [asset URL], size: N} -> {"queued": K}
//     queues background thumbnails of the images below the library root that have neither
//     a valid thumbnail nor a valid failure entry yet;
//   thumbs:progress {} -> {"done": D, "total": T, "failed": F}
//     the prepared work of this process since its queue was last empty.
#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"

namespace fig {

// Blocking: looks at every file named (a stat and a cache entry's header each).
Result<std::string> prepare_thumbnails(const Json& arguments, const std::optional<std::string>& root);
std::string thumbnail_progress();

}  // namespace fig
