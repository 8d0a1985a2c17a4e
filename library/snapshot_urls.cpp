// Media URLs below a part's base, written without it (see snapshot_urls.h).
#include "library/snapshot_urls.h"

#include <algorithm>
#include <optional>

#include "common/asset_url.h"
#include "common/files.h"

namespace fig {

std::string category_url_base(const std::string& root, std::string_view category_folder) {
    std::string base(asset_url_prefix);
    append_path_percent_encoded(base, join_path(join_path(root, std::string(category_folder)), ""));
    return base;
}

namespace {

// A cursor over JSON text that copies it to out as it goes. Every step answers false where
// the text is not of the form expected, and the caller then answers the record unchanged.
class RecordCopy {
public:
    RecordCopy(std::string_view text, std::string& out) : text_(text), out_(out) {}

    bool at_end() const { return at_ >= text_.size(); }

    void skip_space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
            out_ += text_[at_++];
    }

    bool take(char expected) {
        skip_space();
        if (at_ >= text_.size() || text_[at_] != expected)
            return false;
        out_ += text_[at_++];
        return true;
    }

    bool next_is(char expected) {
        skip_space();
        return at_ < text_.size() && text_[at_] == expected;
    }

    // A string, copied; answers its raw text between the quotes.
    std::optional<std::string_view> string() {
        skip_space();
        if (at_ >= text_.size() || text_[at_] != '"')
            return std::nullopt;
        const size_t start = at_ + 1;
        size_t end = text_.find_first_of("\"\\", start);
        while (end != std::string_view::npos && text_[end] == '\\')
            end = text_.find_first_of("\"\\", end + 2);
        if (end == std::string_view::npos || end >= text_.size())
            return std::nullopt;
        out_.append(text_.substr(at_, end + 1 - at_));
        at_ = end + 1;
        return text_.substr(start, end - start);
    }

    // A media URL string, written without base when it begins with it. An asset URL needs no
    // escape, so the raw text is the URL.
    bool url(std::string_view base) {
        skip_space();
        if (text_.substr(at_, 1) == "n")
            return literal();
        const size_t before = out_.size();
        const auto raw = string();
        if (!raw)
            return false;
        if (raw->size() > base.size() && raw->substr(0, base.size()) == base)
            out_.erase(before + 1, base.size());
        return true;
    }

    // Any value, copied as it stands.
    bool value() {
        skip_space();
        if (at_ >= text_.size())
            return false;
        const char first = text_[at_];
        if (first == '"')
            return string().has_value();
        if (first == '{' || first == '[')
            return nested(first == '{' ? '}' : ']');
        return literal();
    }

private:
    // A number, true, false or null.
    bool literal() {
        const size_t start = at_;
        while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}' && text_[at_] != ']' &&
               text_[at_] != ' ' && text_[at_] != '\n' && text_[at_] != '\r' && text_[at_] != '\t')
            out_ += text_[at_++];
        return at_ > start;
    }

    bool nested(char close) {
        out_ += text_[at_++];
        if (next_is(close))
            return take(close);
        do {
            if (close == '}' && !(string() && take(':')))
                return false;
            if (!value())
                return false;
        } while (take(','));
        return take(close);
    }

    std::string_view text_;
    std::string& out_;
    size_t at_ = 0;
};

bool is_media_key(std::string_view key) {
    return std::find(std::begin(media_url_keys), std::end(media_url_keys), key) != std::end(media_url_keys);
}

bool copy_media_value(RecordCopy& copy, std::string_view base) {
    if (!copy.next_is('['))
        return copy.url(base);
    copy.take('[');
    if (copy.next_is(']'))
        return copy.take(']');
    do {
        if (!copy.url(base))
            return false;
    } while (copy.take(','));
    return copy.take(']');
}

bool copy_record(RecordCopy& copy, std::string_view base) {
    if (!copy.take('{'))
        return false;
    if (copy.next_is('}'))
        return copy.take('}');
    do {
        const auto key = copy.string();
        if (!key || !copy.take(':'))
            return false;
        if (!(is_media_key(*key) ? copy_media_value(copy, base) : copy.value()))
            return false;
    } while (copy.take(','));
    if (!copy.take('}'))
        return false;
    copy.skip_space();
    return copy.at_end();
}

}  // namespace

std::string with_media_urls_below(std::string_view record, std::string_view base) {
    std::string out;
    out.reserve(record.size());
    RecordCopy copy(record, out);
    if (base.empty() || !copy_record(copy, base))
        return std::string(record);
    return out;
}

}  // namespace fig
