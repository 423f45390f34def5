#include "console/typed_ahead.hpp"

#include <algorithm>

namespace console {

char typed_ahead::take_key() {
    const char key = bytes_[position_++];
    if (empty()) {
        bytes_.clear();
        position_ = 0;
    }
    return key;
}

std::size_t typed_ahead::take_line(char* buffer, std::size_t size) {
    const std::size_t line_end = bytes_.find('\n', position_);
    const std::size_t line_length =
        line_end == std::string::npos ? bytes_.size() - position_ : line_end + 1 - position_;
    const std::size_t count = bytes_.copy(buffer, std::min(size, line_length), position_);
    position_ += count;
    if (empty()) {
        bytes_.clear();
        position_ = 0;
    }
    return count;
}

std::string echo_of(std::string_view typed) {
    constexpr char delete_character = 0x7f;
    std::string shown;
    for (const char character : typed) {
        const auto code = static_cast<unsigned char>(character);
        if (character == '\n' || character == '\t' || (code >= 0x20 && code != delete_character)) {
            shown.push_back(character);
        } else {
            // Control characters as a terminal echoes them: ^@ to ^_, and ^? for Delete.
            shown.push_back('^');
            shown.push_back(static_cast<char>(code ^ 0x40));
        }
    }
    return shown;
}

}  // namespace console
