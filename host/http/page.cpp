/*
 * Builds the browser side of the bridge and puts it into the page. http_bridge_script returns the
 * JavaScript served at bridge_script_path, with the service settings embedded as frozen JSON.
 * with_bridge_script_tag inserts a script tag naming that path into index.html right after the
 * opening head tag, which after_head_tag finds. The page thus loads the bridge before its own
 * scripts and reaches the host only through window.__FIGURARIUM__.
 */
#include "host/http/page.h"

#include <cctype>

namespace fig {
namespace {

// The end of the opening <head> tag, if there is one. "<header" is not a head tag.
size_t after_head_tag(std::string_view html) {
    // Each '<' is tried in turn. The four characters after it are lowercased, so "<HEAD>" matches,
    // and the character after them must end the name. In "<header>" that character is 'e', so the
    // loop moves on.
    for (size_t start = html.find('<'); start != std::string_view::npos; start = html.find('<', start + 1)) {
        if (start + 5 > html.size())
            break;
        std::string name;
        for (size_t index = start + 1; index < start + 5; ++index)
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[index])));
        const char next = start + 5 < html.size() ? html[start + 5] : '\0';
        if (name == "head" && (next == '>' || next == ' ' || next == '\t' || next == '\n' || next == '\r')) {
            // The tag ends at the first '>' after it. For "<head lang=x>" starting at index 6, the
            // '>' is at 18 and 19 is returned. A head tag with no '>' counts as absent.
            const size_t end = html.find('>', start);
            return end == std::string_view::npos ? std::string_view::npos : end + 1;
        }
    }
    return std::string_view::npos;
}

}  // namespace

std::string http_bridge_script(const ServiceSettings& settings) {
    // The settings JSON lands between "Object.freeze(" and ");". Answers reject with plain
    // strings, never Error objects: either the host's error text, or a message with the HTTP
    // status and body when the reply is not {ok, error}. The global is defined without writable or
    // configurable, so page scripts cannot replace it.
    return R"JS((() => {
  "use strict";
  const settings = Object.freeze()JS" +
           service_settings_json(settings) + R"JS();
  const describe = (error) => (error && error.message ? error.message : String(error));
  const unreachable = (error) => "The Morvaleth Figurarium host cannot be reached: " + describe(error);
  async function answerOf(response) {
    const text = await response.text();
    let answer = null;
    try {
      answer = JSON.parse(text);
    } catch (error) {
      answer = null;
    }
    if (answer && answer.ok === true) return answer.value;
    if (answer && typeof answer.error === "string") throw answer.error;
    throw "The Morvaleth Figurarium host refused the call (HTTP " + response.status + "): " + text.trim();
  }
  async function post(route, name, args) {
    let body;
    try {
      body = JSON.stringify({ name: String(name), args: args === undefined ? {} : args });
    } catch (error) {
      throw describe(error);
    }
    let response;
    try {
      response = await fetch(route, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        credentials: "same-origin",
        body,
      });
    } catch (error) {
      throw unreachable(error);
    }
    return answerOf(response);
  }
  // A dropped file's bytes go as they are, streamed to disk by the host.
  async function upload(folder, name, blob) {
    const address = "/upload?folder=" + encodeURIComponent(String(folder)) + "&name=" + encodeURIComponent(String(name));
    let response;
    try {
      response = await fetch(address, {
        method: "POST",
        headers: { "Content-Type": "application/octet-stream" },
        credentials: "same-origin",
        body: blob,
      });
    } catch (error) {
      throw unreachable(error);
    }
    return answerOf(response);
  }
  Object.defineProperty(window, "__FIGURARIUM__", {
    value: Object.freeze({
      kind: "http",
      settings,
      invoke: (name, args) => post("/invoke", name, args),
      plugin: (name, args) => post("/plugin", name, args),
      upload,
    }),
    enumerable: true,
  });
})();
)JS";
}

std::string with_bridge_script_tag(std::string_view html) {
    const std::string tag = "<script src=\"" + std::string(bridge_script_path) + "\"></script>";
    const size_t position = after_head_tag(html);
    std::string page;
    // Room for the tag plus the "\n  " put before it.
    page.reserve(html.size() + tag.size() + 4);
    if (position == std::string_view::npos) {
        page += tag;
        page += html;
    } else {
        page += html.substr(0, position);
        page += "\n  ";
        page += tag;
        page += html.substr(position);
    }
    return page;
}

}  // namespace fig
