// SPDX-License-Identifier: MIT
#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace tintscribe::picture_files {

// A detail for a message, put together from words and whole numbers: Words("it ends (", 12,
// " bytes)").
template <typename... Parts> std::string Words(const Parts&... parts)
{
    std::string out;
    auto add = [&out](const auto& part) {
        if constexpr (std::integral<std::decay_t<decltype(part)>>)
            out += std::to_string(part);
        else
            out += std::string_view(part);
    };
    (add(parts), ...);
    return out;
}

} // namespace tintscribe::picture_files
