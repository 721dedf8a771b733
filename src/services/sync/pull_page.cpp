#include "services/sync/pull_page.h"

namespace pull_page {

namespace {

// A cursor over the page's text with the few tokens of its frame; the values are read by
// json_text::FlatObjectReader, which the cursor hands its rest to.
class Frame {
public:
    explicit Frame(std::string_view text)
        : rest_(text) {}

    bool take(char token) {
        skipWhitespace();
        if (rest_.empty() || rest_.front() != token)
            return false;
        rest_.remove_prefix(1);
        return true;
    }
    // A member's key and its colon. Only the envelope's own keys are wanted, and they hold no
    // escape: any other key gives up.
    bool key(std::string_view& name) {
        if (!take('"'))
            return false;
        const auto close = rest_.find_first_of("\"\\");
        if (close == std::string_view::npos || rest_[close] != '"')
            return false;
        name = rest_.substr(0, close);
        rest_.remove_prefix(close + 1);
        return take(':');
    }
    bool atEnd() {
        skipWhitespace();
        return rest_.empty();
    }
    // A scalar value read by a flat reader.
    bool value(json_text::FlatValue& value, QString* text) {
        json_text::FlatObjectReader in(rest_);
        if (!in.value(value, text))
            return false;
        rest_ = in.rest();
        return true;
    }
    // One item of the list, read by `item`.
    bool item(const ItemReader& read) {
        json_text::FlatObjectReader in(rest_);
        if (!read(in))
            return false;
        rest_ = in.rest();
        return true;
    }

private:
    void skipWhitespace() {
        while (!rest_.empty() && (rest_.front() == ' ' || rest_.front() == '\n' || rest_.front() == '\r' ||
                                  rest_.front() == '\t'))
            rest_.remove_prefix(1);
    }

    std::string_view rest_;
};

bool readList(Frame& frame, const ItemReader& item) {
    if (!frame.take('['))
        return false;
    if (frame.take(']'))
        return true;
    do {
        if (!frame.item(item))
            return false;
    } while (frame.take(','));
    return frame.take(']');
}

} // namespace

std::optional<QString> readPlainPage(std::string_view body, const ItemReader& item) {
    Frame frame(body);
    if (!frame.take('{'))
        return std::nullopt;
    bool status = false;
    bool data = false;
    std::optional<QString> message;
    do {
        std::string_view key;
        if (!frame.key(key))
            return std::nullopt;
        json_text::FlatValue value;
        if (key == "status" && !status) {
            if (!frame.value(value, nullptr) || value.kind != json_text::FlatValue::Kind::integer ||
                value.integer != 200)
                return std::nullopt;
            status = true;
        } else if (key == "message" && !message) {
            QString text;
            if (!frame.value(value, &text) || value.kind != json_text::FlatValue::Kind::text)
                return std::nullopt;
            message = std::move(text);
        } else if (key == "data" && !data) {
            if (!readList(frame, item))
                return std::nullopt;
            data = true;
        } else {
            return std::nullopt;
        }
    } while (frame.take(','));
    if (!frame.take('}') || !frame.atEnd() || !status || !data || !message)
        return std::nullopt;
    return message;
}

} // namespace pull_page
