#pragma once
// A fixed-size array of trivially copyable values that starts as zero bytes without writing
// them: large blocks come from calloc, whose pages the system hands out already zeroed, so a
// big buffer costs nothing until it is used. Allocation failure gives an empty array.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <type_traits>

namespace morvel::detail {

template <typename T>
class ZeroedArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    ZeroedArray() = default;
    // count zero elements, or an empty array when they cannot be allocated.
    static ZeroedArray allocate(size_t count) {
        ZeroedArray a;
        if (count == 0 || count > SIZE_MAX / sizeof(T))
            return a;
        a.data_.reset(static_cast<T*>(std::calloc(count, sizeof(T))));
        if (a.data_)
            a.size_ = count;
        return a;
    }
    T* data() const { return data_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) const { return data_.get()[i]; }

private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    std::unique_ptr<T, Free> data_;
    size_t size_ = 0;
};

}  // namespace morvel::detail
