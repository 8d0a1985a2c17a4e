/*
 * Connects a decide-policy handler to the web view. Navigations under page_prefix go through,
 * blob: and data: addresses become downloads, and everything else is refused. New-window links go
 * to the desktop opener instead of opening a second view. The prefix is copied to the heap and
 * freed when the handler disconnects.
 */
#include "host/desktop/navigation.h"

#include <cstring>

#include "host/desktop/opener.h"

namespace fig {
namespace {

// Plain prefix test. A null address never matches, so a request without one falls to ignore.
bool starts_with(const char* text, const char* prefix) { return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

const char* requested_address(WebKitPolicyDecision* decision) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    const auto& page_prefix = *static_cast<const std::string*>(data);
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        const char* address = requested_address(decision);
        if (starts_with(address, page_prefix.c_str()))
            webkit_policy_decision_use(decision);
        else if (starts_with(address, "blob:") || starts_with(address, "data:"))
            webkit_policy_decision_download(decision);  // the page saving something it made
        else
            webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
        // requested_address can return null. The empty string then fails is_openable_address, so
        // nothing opens.
        const std::string address = requested_address(decision) ? requested_address(decision) : "";
        // Ignored in every case, so the window never opens a second view.
        webkit_policy_decision_ignore(decision);
        if (is_openable_address(address)) {
            // The page only followed a link and waits for no answer: a failure is only logged.
            if (auto opened = open_address(address); !opened.ok())
                g_warning("Could not open %s: %s", address.c_str(), opened.error().c_str());
        }
        return TRUE;
    }
    // Response decisions and other types keep WebKit's default handling.
    default:
        return FALSE;
    }
}

void delete_prefix(gpointer data, GClosure*) { delete static_cast<std::string*>(data); }

}  // namespace

void guard_navigation(WebKitWebView* view, const std::string& page_prefix) {
    g_signal_connect_data(view, "decide-policy", G_CALLBACK(on_decide_policy), new std::string(page_prefix),
                          delete_prefix, GConnectFlags(0));
}

}  // namespace fig
