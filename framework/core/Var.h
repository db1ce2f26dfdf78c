#pragma once
// The variant value of all JSON-shaped data: null, bool, 64-bit integer, double, string,
// array, object or binary. Copies share arrays, objects and binaries (there is no
// copy-on-write; `clone` is the deep copy). Conversions and lookups never fail: a value of
// the wrong kind reads as a neutral value, a change on the wrong kind does nothing.
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/core/MemoryBlock.h"
#include "framework/core/NodeBlocks.h"
#include "framework/core/String.h"

namespace morvel {

namespace detail {
struct ArrayBox;
struct ObjectBox;
class JsonReader;

// The storage of an array's elements is a node too: made inside a NodeBlocks scope, it lies
// beside its box instead of costing an allocation of its own (a view or a document makes tens
// of thousands of small arrays).
template <typename T>
struct NodeAllocator {
    using value_type = T;
    NodeAllocator() noexcept = default;
    template <typename U>
    NodeAllocator(const NodeAllocator<U>&) noexcept {}
    T* allocate(std::size_t count) {
        if (count > std::size_t(-1) / sizeof(T) / 2)
            throw std::bad_alloc();
        return static_cast<T*>(allocateNode(count * sizeof(T)));
    }
    void deallocate(T* at, std::size_t count) noexcept { freeNode(at, count * sizeof(T)); }
    friend bool operator==(const NodeAllocator&, const NodeAllocator&) noexcept { return true; }
};
}  // namespace detail

class Var {
public:
    // The kind numbers are fixed.
    enum class Kind : uint8_t {
        null = 0,
        boolean = 1,
        integer = 2,
        floating = 3,
        string = 4,
        array = 5,
        object = 6,
        binary = 7
    };

    using Array = std::vector<Var, detail::NodeAllocator<Var>>;
    class Object;

    // Null.
    Var() noexcept : kind_(Kind::null) {}
    Var(bool value) noexcept : kind_(Kind::boolean) { u_.b = value; }
    // Any integer type gives an integer, widened to 64 bits.
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Var(T value) noexcept : kind_(Kind::integer) {
        u_.i = int64_t(value);
    }
    Var(double value) noexcept : kind_(Kind::floating) { u_.d = value; }
    Var(float value) noexcept : Var(double(value)) {}
    // Texts are made in the value's own place, not moved into it.
    Var(String text) noexcept : kind_(Kind::string) { new (&u_.string) String(std::move(text)); }
    Var(const char* text) : kind_(Kind::string) { new (&u_.string) String(text); }
    Var(std::string_view text) : kind_(Kind::string) { new (&u_.string) String(text); }
    Var(const std::string& text) : kind_(Kind::string) { new (&u_.string) String(std::string_view(text)); }
    Var(std::string&& text) : kind_(Kind::string) { new (&u_.string) String(std::move(text)); }
    // A new array, object or binary holding the given content.
    Var(Array elements);
    Var(Object pairs);
    Var(MemoryBlock block);

    Var(const Var& other);
    Var(Var&& other) noexcept : kind_(Kind::null) { moveFrom(other); }
    Var& operator=(const Var& other);
    Var& operator=(Var&& other) noexcept;
    ~Var() { release(); }

    // One immutable process-wide null; every failed const lookup returns it.
    static const Var& null() noexcept;
    // A new array with copies of the values in order (empty, not null, for no values).
    static Var array(Array elements = {});
    // A new, empty object.
    static Var object();
    // A new object; the pairs are set in order, so a repeated key keeps its first place and
    // takes its last value.
    static Var object(std::initializer_list<std::pair<std::string_view, Var>> pairs);
    // A new, empty object with room for `capacity` pairs in its own allocation: filling it with
    // up to that many pairs allocates nothing more for them.
    static Var objectWithCapacity(size_t capacity);

    Kind getKind() const noexcept { return kind_; }
    bool isNull() const noexcept { return kind_ == Kind::null; }
    bool isBool() const noexcept { return kind_ == Kind::boolean; }
    bool isInt() const noexcept { return kind_ == Kind::integer; }
    bool isDouble() const noexcept { return kind_ == Kind::floating; }
    bool isNumber() const noexcept { return kind_ == Kind::integer || kind_ == Kind::floating; }
    bool isString() const noexcept { return kind_ == Kind::string; }
    bool isArray() const noexcept { return kind_ == Kind::array; }
    bool isObject() const noexcept { return kind_ == Kind::object; }
    bool isBinary() const noexcept { return kind_ == Kind::binary; }

    // The shared list, object or block, or nullptr for any other kind.
    Array* getArray() noexcept;
    const Array* getArray() const noexcept;
    Object* getObject() noexcept;
    const Object* getObject() const noexcept;
    MemoryBlock* getBinary() noexcept { return kind_ == Kind::binary ? u_.binary.get() : nullptr; }
    const MemoryBlock* getBinary() const noexcept { return kind_ == Kind::binary ? u_.binary.get() : nullptr; }
    // The text of a string value in place, or nullptr for any other kind.
    const String* getStringPointer() const noexcept { return kind_ == Kind::string ? &u_.string : nullptr; }

    // Elements of an array, pairs of an object, 0 for every other kind.
    size_t size() const noexcept;

    // Lenient conversions; they never fail and never change the value.
    // null false; number not 0 (NaN true); string "true"/"yes" in any case, else its number
    // not 0; array and binary when not empty; object always.
    bool toBool() const;
    // Doubles truncate toward zero and clamp to the 64-bit range (NaN gives 0); strings read
    // as an integer when they are one, else as a number; containers 0.
    int64_t toInt64() const;
    double toDouble() const;
    // Strings themselves; numbers in decimal (doubles in their shortest exact form); bools
    // "true"/"false"; binaries in Base64; null, arrays and objects empty.
    String toString() const;

    // The element at the index, or null().
    const Var& operator[](size_t index) const noexcept;
    // The value of the first pair with the key, or null().
    const Var& operator[](std::string_view key) const noexcept;
    // The element at the index: null becomes an array, an array grows with nulls to reach
    // the index. On any other kind, a scratch value (reset at every call) that changes nothing.
    Var& operator[](size_t index);
    // A copy of the value under the key, or of the default.
    Var getProperty(std::string_view key, const Var& defaultValue = Var()) const;
    bool hasProperty(std::string_view key) const noexcept;

    // On an object (null first becomes one): replaces the value of an existing key in place,
    // or appends a new pair. Returns this value, for chaining.
    Var& setProperty(std::string_view key, Var value);
    // For builders of a known shape: on an object (null first becomes one), appends the pair
    // without looking for the key. Precondition: no pair has this key yet (checked in debug
    // builds); where that is not known, use setProperty. Returns this value, for chaining.
    Var& appendProperty(std::string_view key, Var value);
    // On an object, removes the first pair with the key; true when one was removed.
    bool removeProperty(std::string_view key);
    // On an array (null first becomes one): adds the value at the end.
    void append(Var value);
    // On an array (null first becomes one): inserts before min(index, size).
    void insert(size_t index, Var value);
    // On an array with index < size: removes that element.
    void removeAt(size_t index);

    // Numbers compare by value (1 equals 1.0, NaN equals nothing); other kinds must match;
    // arrays compare in order, objects as sets of pairs.
    bool equals(const Var& other) const noexcept;
    friend bool operator==(const Var& a, const Var& b) noexcept { return a.equals(b); }

    // A deep copy: new arrays, objects and blocks at every depth.
    Var clone() const;

    // Asks the processor to fetch the storage behind this value (a container, a long text):
    // walks over large trees are bound by memory latency, and they call this a few values
    // ahead of the one they work on.
    void prefetchStorage() const noexcept;

private:
    bool holdsResource() const noexcept { return kind_ > Kind::floating; }
    // Whether destroying this value would free anything: a container, a binary, a text too
    // long for the string's own room.
    bool ownsStorage() const noexcept { return kind_ == Kind::string ? textOnHeap(u_.string) : holdsResource(); }
    static bool textOnHeap(const String& text) noexcept {
        const std::string& bytes = text.toStdString();
        const auto at = reinterpret_cast<std::uintptr_t>(bytes.data());
        const auto self = reinterpret_cast<std::uintptr_t>(&bytes);
        return at < self || at >= self + sizeof(bytes);
    }
    void release() noexcept;
    // Out of line: most values released (the moved-from ones) hold nothing.
    void releaseResource() noexcept;
    void copyFrom(const Var& other);
    void moveFrom(Var& other) noexcept;
    void becomeArray();
    void becomeObject();
    // Releases the values, looking ahead to bring the next ones' storage into the cache:
    // taking a large tree apart is bound by memory latency.
    static void releaseAll(Var* values, size_t count, size_t stride) noexcept;
    friend class detail::JsonReader;
    friend struct detail::ArrayBox;

    Kind kind_;
    union Storage {
        Storage() noexcept {}
        ~Storage() {}
        bool b;
        int64_t i;
        double d;
        String string;
        detail::ArrayBox* array;  // reference-counted boxes; see ArrayBox and ObjectBox
        detail::ObjectBox* object;
        std::shared_ptr<MemoryBlock> binary;
    } u_;
};

// An ordered list of (key, value) pairs in insertion order; keys compare exactly, byte for
// byte, and lookups take the first pair with the key. Past a few dozen pairs a hash index
// keeps lookups, and so the reading of large documents, from growing with the object.
class Var::Object {
public:
    struct Pair {
        String key;
        Var value;
    };
    using const_iterator = const Pair*;

    Object() noexcept = default;
    // The pairs in order, as if each were given to set: a repeated key keeps its first place
    // and takes its last value.
    explicit Object(std::vector<Pair> pairs);
    Object(const Object& other);
    Object(Object&& other) noexcept;
    Object& operator=(const Object& other);
    Object& operator=(Object&& other) noexcept;
    ~Object();

    size_t size() const noexcept { return size_; }
    bool isEmpty() const noexcept { return size_ == 0; }
    const_iterator begin() const noexcept { return data_; }
    const_iterator end() const noexcept { return data_ + size_; }
    // The pair at a position in insertion order.
    const Pair& operator[](size_t index) const noexcept { return data_[index]; }

    // The value of the first pair with the key, or nullptr.
    Var* find(std::string_view key) noexcept;
    const Var* find(std::string_view key) const noexcept;
    // Replaces the value of an existing key in place, or appends a new pair.
    void set(std::string_view key, Var value);
    // Erases the first pair with the key; true when one was erased.
    bool remove(std::string_view key);
    void reserve(size_t count);

private:
    friend class Var;
    friend struct detail::ObjectBox;
    friend class detail::JsonReader;

    // Objects up to this size are scanned; larger ones keep the index.
    static constexpr size_t kIndexFrom = 32;

    // An object whose first pairs live in storage that its box owns.
    Object(Pair* storage, size_t capacity) noexcept
        : data_(storage), inline_(storage), capacity_(uint32_t(capacity)), inlineCapacity_(uint32_t(capacity)) {}

    bool ownsData() const noexcept { return data_ != inline_; }
    void destroyPairs() noexcept;
    void freeData() noexcept;
    void grow(size_t capacity);
    ptrdiff_t indexOf(std::string_view key) const noexcept;
    // Appends without looking for the key; keepFirstOfRepeats then makes the keys unique.
    void appendUnchecked(String&& key, Var&& value);
    void keepFirstOfRepeats();
    // Appends the pair made in place, without looking for the key, and keeps the index.
    void emplaceUnique(std::string_view key, Var&& value);
    // Notes whether the pair just made owns storage that its destruction frees.
    void noteOwner(const Pair& pair) noexcept {
        const bool owns = textOnHeap(pair.key) || pair.value.ownsStorage();
        pairsMayOwn_.store(pairsMayOwn_.load(std::memory_order_relaxed) | owns, std::memory_order_relaxed);
    }
    void setMoved(String&& key, Var&& value);
    void appendPair(String&& key, Var&& value);
    // Keeps the index, if the object has one, with the pair just appended.
    void indexAppended();
    void rebuildIndex();
    // False, and nothing added, when the key at the position is already in the index.
    bool addToIndex(size_t position) noexcept;

    Pair* data_ = nullptr;    // the pairs: in inline_, or on the heap when data_ != inline_
    Pair* inline_ = nullptr;  // the box's own storage, if any
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    uint32_t inlineCapacity_ = 0;
    // False while no pair owns storage (a heap key, a container, a long text) and none has been
    // handed out for change: taking such an object apart need not read its pairs, which in a
    // large tree are most of the memory it would touch. Atomic, because a lookup that hands
    // out a pair sets it, and lookups on one shared object may run on several threads.
    std::atomic<bool> pairsMayOwn_{false};
    // Open addressing: each slot holds a position + 1 in the pairs, or 0 when empty.
    std::vector<uint32_t> slots_;
};

namespace detail {

// An array with its reference count.
struct ArrayBox {
    std::atomic<size_t> references{1};
    Var::Array elements;

    explicit ArrayBox(Var::Array values) noexcept : elements(std::move(values)) {}
    // Boxes are nodes (see NodeBlocks.h).
    static void* operator new(size_t size);
    static void operator delete(void* box, size_t size) noexcept;
    void retain() noexcept { references.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept {
        // The last holder alone can see the box, so it needs no atomic exchange.
        if (references.load(std::memory_order_acquire) == 1 || references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroy();
    }

private:
    void destroy() noexcept;
};

// An object with its reference count and, behind it in the same allocation, room for the
// pairs it was made with: one allocation per object read from a document.
struct ObjectBox {
    std::atomic<size_t> references{1};
    Var::Object object;

    static ObjectBox* create(size_t capacity);
    void retain() noexcept { references.fetch_add(1, std::memory_order_relaxed); }
    void release() noexcept {
        if (references.load(std::memory_order_acquire) == 1 || references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            destroy();
    }

private:
    static constexpr size_t bytesFor(size_t capacity) noexcept {
        return sizeof(ObjectBox) + capacity * sizeof(Var::Object::Pair);
    }
    explicit ObjectBox(size_t capacity) noexcept;
    void destroy() noexcept;
};

}  // namespace detail

inline void Var::Object::appendUnchecked(String&& key, Var&& value) {
    if (size_ == capacity_)
        grow(capacity_ < 4 ? 4 : size_t(capacity_) * 2);
    noteOwner(*new (data_ + size_) Pair{std::move(key), std::move(value)});
    ++size_;
}

inline void Var::Object::emplaceUnique(std::string_view key, Var&& value) {
    if (size_ == capacity_)
        grow(capacity_ < 4 ? 4 : size_t(capacity_) * 2);
    noteOwner(*new (data_ + size_) Pair{String(key), std::move(value)});  // the key is made in its place
    ++size_;
    if (size_ >= kIndexFrom)
        indexAppended();
}

// Inline, so that a builder's literal keys and values of known kinds are stored directly.
inline Var& Var::appendProperty(std::string_view key, Var value) {
    if (kind_ == Kind::null)
        becomeObject();
    if (kind_ == Kind::object) {
        assert(u_.object->object.find(key) == nullptr && "appendProperty needs a key the object does not hold");
        u_.object->object.emplaceUnique(key, std::move(value));
    }
    return *this;
}

inline Var::Array* Var::getArray() noexcept {
    return kind_ == Kind::array ? &u_.array->elements : nullptr;
}
inline const Var::Array* Var::getArray() const noexcept {
    return kind_ == Kind::array ? &u_.array->elements : nullptr;
}
inline Var::Object* Var::getObject() noexcept {
    return kind_ == Kind::object ? &u_.object->object : nullptr;
}
inline const Var::Object* Var::getObject() const noexcept {
    return kind_ == Kind::object ? &u_.object->object : nullptr;
}

inline void Var::prefetchStorage() const noexcept {
    switch (kind_) {
        case Kind::string:
            __builtin_prefetch(u_.string.data());
            break;
        case Kind::array:
            __builtin_prefetch(u_.array);
            break;
        case Kind::object: {
            // The box and the first pairs behind it.
            const char* box = reinterpret_cast<const char*>(u_.object);
            __builtin_prefetch(box);
            __builtin_prefetch(box + 64);
            __builtin_prefetch(box + 128);
            break;
        }
        default:
            break;
    }
}

// Moves and destruction are on every hot path (parsing, containers), so they are inline.

inline void Var::release() noexcept {
    if (holdsResource())
        releaseResource();
}

inline void Var::moveFrom(Var& other) noexcept {
    const Kind kind = other.kind_;
    if (kind == Kind::string) {
        new (&u_.string) String(std::move(other.u_.string));
        other.u_.string.~String();
    } else if (kind == Kind::binary) {
        new (&u_.binary) std::shared_ptr<MemoryBlock>(std::move(other.u_.binary));
        other.u_.binary.~shared_ptr();
    } else {
        // A bool, integer or double, or a box whose reference moves with its pointer.
        std::memcpy(static_cast<void*>(&u_), &other.u_, 8);
    }
    kind_ = kind;
    other.kind_ = Kind::null;
}

inline Var& Var::operator=(Var&& other) noexcept {
    if (!holdsResource()) {
        // Holding nothing, this value cannot contain the source.
        moveFrom(other);
    } else if (this != &other) {
        Var taken(std::move(other));  // the source may live inside this value
        release();
        moveFrom(taken);
    }
    return *this;
}

}  // namespace morvel
