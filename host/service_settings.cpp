/*
 * Gathers the product version and the outside service endpoints the page needs, then serialises
 * them into the JSON object the page reads. Each endpoint comes from its environment variable when
 * that is non-empty, else from a build-time default. The #error checks stop the build when a
 * default is not defined.
 */
#include "host/service_settings.h"

#include <cstdlib>

#include "common/json.h"
#include "common/version.h"

#ifndef FIGURARIUM_DEFAULT_ELEVENLABS_API_HOST
#error "FIGURARIUM_DEFAULT_ELEVENLABS_API_HOST must be defined by the build"
#endif
#ifndef FIGURARIUM_DEFAULT_DICEBEAR_API_HOST
#error "FIGURARIUM_DEFAULT_DICEBEAR_API_HOST must be defined by the build"
#endif
#ifndef FIGURARIUM_DEFAULT_UPDATE_URL
#error "FIGURARIUM_DEFAULT_UPDATE_URL must be defined by the build"
#endif

namespace fig {
namespace {

std::string from_environment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    // An empty value counts as unset, so FIGURARIUM_UPDATE_URL="" still gives the built-in
    // default.
    return value && *value ? std::string(value) : std::string(fallback);
}

}  // namespace

ServiceSettings current_service_settings() {
    // Aggregate initialisation: the order must match ServiceSettings' fields, the version first
    // and then the two API hosts and the update URL.
    return {
        product_version,
        from_environment("FIGURARIUM_ELEVENLABS_API_HOST", FIGURARIUM_DEFAULT_ELEVENLABS_API_HOST),
        from_environment("FIGURARIUM_DICEBEAR_API_HOST", FIGURARIUM_DEFAULT_DICEBEAR_API_HOST),
        from_environment("FIGURARIUM_UPDATE_URL", FIGURARIUM_DEFAULT_UPDATE_URL),
    };
}

std::string service_settings_json(const ServiceSettings& settings) {
    Json object = Json::object();
    // The keys are the page's camelCase names, not the C++ field names.
    object["version"] = settings.version;
    object["elevenLabsApiHost"] = settings.eleven_labs_api_host;
    object["diceBearApiHost"] = settings.dicebear_api_host;
    object["updateUrl"] = settings.update_url;
    return to_compact_json(object);
}

}  // namespace fig
