#pragma once

#include <cstddef>
#include <iterator>

// Small additions to the containers.
class ListExt {
public:
    // Whether index addresses an element: 0 <= index < size.
    template <typename List>
    static bool isValidIndex(const List& list, long long index) {
        return index >= 0 && index < static_cast<long long>(std::size(list));
    }
};
