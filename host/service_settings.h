#pragma once
// The outside services the page talks to. Their defaults are build settings; an environment
// variable of the same name overrides each at run time, so tests can aim them at local fakes.
#include <string>

namespace fig {

struct ServiceSettings {
    std::string version;
    std::string eleven_labs_api_host;
    std::string dicebear_api_host;
    std::string update_url;
};

// The built-in values, each replaced by its non-empty environment variable
// (FIGURARIUM_ELEVENLABS_API_HOST, FIGURARIUM_DICEBEAR_API_HOST, FIGURARIUM_UPDATE_URL).
ServiceSettings current_service_settings();

// {"version":..,"elevenLabsApiHost":..,"diceBearApiHost":..,"updateUrl":..}: the `settings`
// object of the page's bridge global.
std::string service_settings_json(const ServiceSettings& settings);

}  // namespace fig
