/*
 * Connects page scripts to the host through one WebKit script-message handler with replies. The
 * injected script posts a JSON text {kind, name, args}. on_script_message parses it, sends kind
 * "plugin" to the plugin handler and every other kind to invoke, and hands each call a
 * BridgeAnswer. That answer wraps a shared PendingReply, which sends the first result to the
 * window's thread as a JSON envelope. If every copy is dropped unanswered, the PendingReply
 * rejects the page promise from its destructor. The handlers are copied to the heap at install
 * time and freed by delete_handlers when the connection is destroyed.
 */
#include "host/desktop/bridge.h"

#include <atomic>
#include <memory>

#include "common/asset_url.h"
#include "host/desktop/main_thread.h"

namespace fig {
namespace {

constexpr const char* handler_name = "figurarium";

// Every answer is a JSON text {"ok":true,"value":...} or {"ok":false,"error":"..."}; the
// injected script turns it into a resolved or rejected promise, so the page always receives
// the error as a plain string.
// In ASCII alone: the page's engine then keeps and parses the answer on its fast path (a
// library's parts are megabytes).
std::string envelope_for(const CommandResult& result) {
    // result.value() is already JSON text and is spliced in unquoted, while the error text is
    // quoted as a JSON string.
    if (result.ok())
        return ascii_json("{\"ok\":true,\"value\":" + result.value() + "}");
    return ascii_json("{\"ok\":false,\"error\":" + quote_json_string(result.error()) + "}");
}

// One page promise waiting for its answer. The WebKit objects are only touched on the
// window's thread, to which send() hands them over together with the answer.
class PendingReply {
public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
    // Runs when the last BridgeAnswer copy goes away. send does nothing if an answer already went
    // out, so only an unanswered promise is rejected here.
    ~PendingReply() { send(make_error("The desktop host gave no answer")); }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;

    void send(const CommandResult& result) {
        // exchange lets exactly one caller through across threads; later calls, including the
        // destructor's, return here.
        if (answered_.exchange(true))
            return;
        // The task takes over the two references taken in the constructor and releases them after
        // replying, so they stay valid even if this object is destroyed before the window's thread
        // runs the task.
        run_on_window_thread([reply = reply_, context = context_, text = envelope_for(result)] {
            JSCValue* value = jsc_value_new_string(context, text.c_str());
            webkit_script_message_reply_return_value(reply, value);
            g_object_unref(value);
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    }

private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    std::atomic<bool> answered_{false};
};

BridgeAnswer make_answer(WebKitScriptMessageReply* reply, JSCContext* context) {
    // Shared so that every copy of the std::function points at one reply. The last copy's
    // destruction triggers the fallback rejection.
    auto pending = std::make_shared<PendingReply>(reply, context);
    return [pending](CommandResult result) { pending->send(result); };
}

Result<Json> read_message(JSCValue* value) {
    if (!jsc_value_is_string(value))
        return make_error("The bridge expects a JSON text");
    char* text = jsc_value_to_string(value);
    auto message = parse_json_strict(text);
    g_free(text);
    if (!message.ok())
        return message;
    // kind only has to be present: any value other than "plugin", including a non-string, is
    // routed to invoke.
    if (!message.value().is_object() || !message.value().contains("kind") || !message.value().contains("name") ||
        !message.value()["name"].is_string())
        return make_error("The bridge expects {kind, name, args}");
    return message;
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
    const auto& handlers = *static_cast<const BridgeHandlers*>(data);
    BridgeAnswer answer = make_answer(reply, jsc_value_get_context(value));
    auto message = read_message(value);
    if (!message.ok()) {
        // A malformed message still gets an answer, so the page promise is rejected with the parse
        // error instead of waiting forever.
        answer(std::move(message).take_error());
        return TRUE;
    }
    Json& call = message.value();
    const std::string name = call["name"].get<std::string>();
    // Missing args become an empty object, which matches what the injected script sends when args
    // is undefined.
    Json arguments = call.contains("args") ? std::move(call["args"]) : Json::object();
    // invoke receives a copy of answer, so the local copy can still reject the call here when
    // invoke returns false for an unknown name.
    if (call["kind"] == "plugin")
        handlers.plugin(name, std::move(arguments), std::move(answer));
    else if (!handlers.invoke(name, std::move(arguments), answer))
        answer(make_error(command_not_found_message(name)));
    // Returning TRUE tells WebKit the reply will be given through the reply object, possibly
    // later.
    return TRUE;
}

void delete_handlers(gpointer data, GClosure*) { delete static_cast<BridgeHandlers*>(data); }

}  // namespace

std::string bridge_script(const BridgeGlobal& global) {
    // media stays JSON null without a media server, and mediaSrc then returns asset addresses
    // unchanged.
    Json media = nullptr;
    if (!global.media_base_address.empty())
        media = {{"base", global.media_base_address}, {"token", global.media_token}};
    // defineProperty without writable or configurable fixes the global for the page's lifetime.
    // Arguments that JSON.stringify throws on reject the promise without posting anything.
    return R"JS((() => {
  "use strict";
  const channel = window.webkit.messageHandlers.)JS" +
           std::string(handler_name) + R"JS(;
  const settings = Object.freeze()JS" +
           to_compact_json(global.settings) + R"JS();
  const media = )JS" + to_compact_json(media) +
           R"JS(;
  const assetPrefix = ")JS" + std::string(asset_url_prefix) +
           R"JS(";
  // <audio> and <video> cannot read the asset scheme; the loopback media server serves the
  // same percent-encoded path.
  const mediaSrc = (assetUrl) => {
    if (!media || typeof assetUrl !== "string" || !assetUrl.startsWith(assetPrefix)) return assetUrl;
    return `${media.base}/asset/${assetUrl.slice(assetPrefix.length)}?token=${media.token}`;
  };
  const send = (kind, name, args) => {
    let text;
    try {
      text = JSON.stringify({ kind, name: String(name), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(String(error));
    }
    return channel.postMessage(text).then((answer) => {
      if (typeof answer !== "string") throw "The desktop host gave no answer";
      const reply = JSON.parse(answer);
      if (reply.ok) return reply.value;
      throw reply.error;
    });
  };
  Object.defineProperty(window, "__FIGURARIUM__", {
    value: Object.freeze({
      kind: "desktop",
      settings,
      invoke: (name, args) => send("invoke", name, args),
      plugin: (name, args) => send("plugin", name, args),
      mediaSrc,
    }),
    enumerable: true,
  });
})();
)JS";
}

void install_bridge(WebKitUserContentManager* manager, const BridgeGlobal& global, BridgeHandlers handlers) {
    const std::string script_text = bridge_script(global);
    WebKitUserScript* script =
        webkit_user_script_new(script_text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);

    // The signal detail names the handler, so only messages posted to this channel reach
    // on_script_message.
    const std::string signal = std::string("script-message-with-reply-received::") + handler_name;
    g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_script_message),
                          new BridgeHandlers(std::move(handlers)), delete_handlers, GConnectFlags(0));
    // A null world name registers the handler in the default script world, which is the world the
    // user script above runs in.
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name, nullptr);
}

}  // namespace fig
