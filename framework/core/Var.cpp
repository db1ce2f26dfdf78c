/*
 * Implements a tagged value: `kind_` tells which union member is live, and copying, release,
 * conversion and comparison switch on it. Arrays and objects sit in reference-counted boxes, so
 * copying such a value adds a holder, and a change made through one holder is seen by the others.
 * When the last holder lets go, the box releases its contents, which may in turn destroy nested
 * boxes. An object's pairs can start in storage right behind its box and move to the heap once
 * they outgrow it. From 32 pairs on, a hash table of positions serves lookups, so code that shifts
 * pairs must rebuild that table.
 */
#include "framework/core/Var.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

#include "framework/core/NodeBlocks.h"
#include "framework/core/NumberFormat.h"

namespace morvel {
namespace {

std::string_view bytesOf(const String& s) noexcept {
    return s.toStringView();
}

// Converting an out-of-range double or a NaN to an integer is undefined behaviour in C++, so those
// cases are answered before the cast. NaN has to come first because it fails both comparisons
// below.
int64_t truncateToInt64(double d) noexcept {
    if (std::isnan(d))
        return 0;
    // 2^63 is exact as a double; everything at or beyond it clamps.
    constexpr double kLimit = 9223372036854775808.0;
    if (d >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (d <= -kLimit)
        return std::numeric_limits<int64_t>::min();
    return int64_t(d);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction, copying and lifetime

Var::Var(Array elements) : kind_(Kind::array) {
    u_.array = new detail::ArrayBox(std::move(elements));
}

// The box is made with room for exactly these pairs, so the appends below never grow and the pairs
// stay in the box's own allocation.
Var::Var(Object pairs) : kind_(Kind::object) {
    u_.object = detail::ObjectBox::create(pairs.size());
    Object& object = u_.object->object;
    for (size_t i = 0; i < pairs.size_; ++i)
        object.appendUnchecked(std::move(pairs.data_[i].key), std::move(pairs.data_[i].value));
    // Slots hold positions, and the pairs kept their order, so the table stays valid without
    // hashing a key again.
    object.slots_ = std::move(pairs.slots_);
}

Var::Var(MemoryBlock block) : kind_(Kind::binary) {
    new (&u_.binary) std::shared_ptr<MemoryBlock>(std::make_shared<MemoryBlock>(std::move(block)));
}

Var::Var(const Var& other) : kind_(Kind::null) {
    copyFrom(other);
}

Var& Var::operator=(const Var& other) {
    if (this != &other) {
        // Copying first also means that a copy that throws leaves this value as it was.
        Var copy(other);  // the source may live inside this value
        release();
        moveFrom(copy);
    }
    return *this;
}

// Reached through release() only for kinds above floating, so the default case is the binary one.
// Setting the kind to null at the end makes a second release, or the destructor, do nothing.
void Var::releaseResource() noexcept {
    switch (kind_) {
        case Kind::string:
            u_.string.~String();
            break;
        case Kind::array:
            u_.array->release();
            break;
        case Kind::object:
            u_.object->release();
            break;
        default:
            u_.binary.~shared_ptr();
            break;
    }
    kind_ = Kind::null;
}

// Precondition: this value holds no resource, because the union is overwritten without releasing
// anything. Containers and binaries gain a holder; only a string's text is copied.
void Var::copyFrom(const Var& other) {
    switch (other.kind_) {
        case Kind::string:
            new (&u_.string) String(other.u_.string);
            break;
        case Kind::array:
            u_.array = other.u_.array;
            u_.array->retain();
            break;
        case Kind::object:
            u_.object = other.u_.object;
            u_.object->retain();
            break;
        case Kind::binary:
            new (&u_.binary) std::shared_ptr<MemoryBlock>(other.u_.binary);
            break;
        default:
            std::memcpy(static_cast<void*>(&u_), &other.u_, 8);
            break;  // a bool, integer or double
    }
    // Set last, so the kind never names a union member that has not been made yet.
    kind_ = other.kind_;
}

const Var& Var::null() noexcept {
    static const Var kNull;
    return kNull;
}

Var Var::array(Array elements) {
    return Var(std::move(elements));
}

Var Var::object() {
    return objectWithCapacity(0);
}

Var Var::objectWithCapacity(size_t capacity) {
    Var result;
    result.u_.object = detail::ObjectBox::create(capacity);
    // The kind changes only once the box exists: if the allocation throws, `result` is still null
    // and its destructor does not touch the pointer.
    result.kind_ = Kind::object;
    return result;
}

Var Var::object(std::initializer_list<std::pair<std::string_view, Var>> pairs) {
    Var result = object();
    for (const auto& [key, value] : pairs)
        result.u_.object->object.set(key, value);
    return result;
}

// Like becomeObject, for null values only: the old content is not released. The pointer is stored
// before the kind, so a failed allocation leaves the value null.
void Var::becomeArray() {
    u_.array = new detail::ArrayBox(Array());
    kind_ = Kind::array;
}

void Var::becomeObject() {
    u_.object = detail::ObjectBox::create(0);
    kind_ = Kind::object;
}

// ---------------------------------------------------------------------------------------------
// Conversions

size_t Var::size() const noexcept {
    switch (kind_) {
        case Kind::array:
            return u_.array->elements.size();
        case Kind::object:
            return u_.object->object.size();
        default:
            return 0;
    }
}

bool Var::toBool() const {
    switch (kind_) {
        case Kind::boolean:
            return u_.b;
        case Kind::integer:
            return u_.i != 0;
        case Kind::floating:
            return u_.d != 0.0;  // NaN is true
        case Kind::string:
            return u_.string.compareIgnoreCase("true") == 0 || u_.string.compareIgnoreCase("yes") == 0 ||
                   u_.string.getDoubleValue() != 0.0;
        case Kind::array:
            return !u_.array->elements.empty();
        case Kind::object:
            return true;
        case Kind::binary:
            return !u_.binary->isEmpty();
        default:
            return false;
    }
}

int64_t Var::toInt64() const {
    switch (kind_) {
        case Kind::boolean:
            return u_.b ? 1 : 0;
        case Kind::integer:
            return u_.i;
        case Kind::floating:
            return truncateToInt64(u_.d);
        case Kind::string:
            // Integer texts avoid the detour through double, which holds only 53 significant bits:
            // 9007199254740993 (2^53 + 1) would come back as 9007199254740992.
            return u_.string.isIntegerString() ? u_.string.getLargeIntValue()
                                               : truncateToInt64(u_.string.getDoubleValue());
        default:
            return 0;
    }
}

double Var::toDouble() const {
    switch (kind_) {
        case Kind::boolean:
            return u_.b ? 1.0 : 0.0;
        case Kind::integer:
            // Magnitudes above 2^53 may be rounded to the nearest double.
            return double(u_.i);
        case Kind::floating:
            return u_.d;
        case Kind::string:
            return u_.string.getDoubleValue();
        default:
            return 0.0;
    }
}

String Var::toString() const {
    switch (kind_) {
        case Kind::boolean:
            return String(u_.b ? "true" : "false");
        case Kind::integer:
            return String::fromNumber(u_.i);
        case Kind::floating:
            return String(numfmt::formatDouble(u_.d, -1));
        case Kind::string:
            return u_.string;
        case Kind::binary:
            return u_.binary->toBase64Encoding();
        default:
            return String();
    }
}

// ---------------------------------------------------------------------------------------------
// Reading and changing

const Var& Var::operator[](size_t index) const noexcept {
    if (kind_ == Kind::array && index < u_.array->elements.size())
        return (u_.array->elements)[index];
    return null();
}

const Var& Var::operator[](std::string_view key) const noexcept {
    if (kind_ == Kind::object)
        if (const Var* v = u_.object->object.find(key))
            return *v;
    return null();
}

Var& Var::operator[](size_t index) {
    if (kind_ == Kind::null)
        becomeArray();
    if (kind_ != Kind::array) {
        // One scratch value per thread serves all such calls, so a reference returned earlier on
        // the same thread refers to this same value and sees it reset.
        thread_local Var scratch;
        scratch = Var();
        return scratch;
    }
    Array& elements = u_.array->elements;
    // Index 5 on an array of 2 resizes it to 6, with nulls at 2 to 5. Growing may move the
    // elements, which ends references to them obtained earlier.
    if (index >= elements.size())
        elements.resize(index + 1);
    return elements[index];
}

Var Var::getProperty(std::string_view key, const Var& defaultValue) const {
    if (kind_ == Kind::object)
        if (const Var* v = u_.object->object.find(key))
            return *v;
    return defaultValue;
}

bool Var::hasProperty(std::string_view key) const noexcept {
    return kind_ == Kind::object && u_.object->object.find(key) != nullptr;
}

Var& Var::setProperty(std::string_view key, Var value) {
    if (kind_ == Kind::null)
        becomeObject();
    if (kind_ == Kind::object)
        u_.object->object.set(key, std::move(value));
    return *this;
}

bool Var::removeProperty(std::string_view key) {
    return kind_ == Kind::object && u_.object->object.remove(key);
}

void Var::append(Var value) {
    if (kind_ == Kind::null)
        becomeArray();
    if (kind_ == Kind::array)
        u_.array->elements.push_back(std::move(value));
}

void Var::insert(size_t index, Var value) {
    if (kind_ == Kind::null)
        becomeArray();
    if (kind_ != Kind::array)
        return;
    Array& elements = u_.array->elements;
    // Clamping keeps the iterator in range: index 9 on an array of 3 inserts at position 3, the
    // end.
    elements.insert(elements.begin() + ptrdiff_t(std::min(index, elements.size())), std::move(value));
}

void Var::removeAt(size_t index) {
    if (kind_ == Kind::array && index < u_.array->elements.size())
        u_.array->elements.erase(u_.array->elements.begin() + ptrdiff_t(index));
}

// ---------------------------------------------------------------------------------------------
// Comparison and deep copies

bool Var::equals(const Var& other) const noexcept {
    if (isNumber() && other.isNumber()) {
        // Two integers are compared as integers, since as doubles 2^53 and 2^53 + 1 would look
        // equal. A mixed pair is compared after conversion to double, with that rounding.
        if (kind_ == Kind::integer && other.kind_ == Kind::integer)
            return u_.i == other.u_.i;
        return toDouble() == other.toDouble();
    }
    if (kind_ != other.kind_)
        return false;
    switch (kind_) {
        case Kind::null:
            return true;
        case Kind::boolean:
            return u_.b == other.u_.b;
        case Kind::string:
            return bytesOf(u_.string) == bytesOf(other.u_.string);
        case Kind::binary:
            return *u_.binary == *other.u_.binary;
        // There is no shortcut for two values sharing one box: an array that contains NaN is not
        // equal even to itself.
        case Kind::array: {
            const Array& a = u_.array->elements;
            const Array& b = other.u_.array->elements;
            if (a.size() != b.size())
                return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (!a[i].equals(b[i]))
                    return false;
            return true;
        }
        case Kind::object: {
            const Object& a = u_.object->object;
            const Object& b = other.u_.object->object;
            if (a.size() != b.size())
                return false;
            // With equal sizes and no repeated keys, finding every pair of `a` in `b` is enough;
            // the order of the pairs plays no part.
            for (const auto& pair : a) {
                const Var* v = b.find(bytesOf(pair.key));
                if (!v || !pair.value.equals(*v))
                    return false;
            }
            return true;
        }
        default:
            return false;
    }
}

Var Var::clone() const {
    switch (kind_) {
        case Kind::array: {
            Array copy;
            copy.reserve(u_.array->elements.size());
            for (const Var& v : u_.array->elements)
                copy.push_back(v.clone());
            return Var(std::move(copy));
        }
        case Kind::object: {
            // Pair by pair, keeping whatever is there; the index is copied as it is.
            const Object& source = u_.object->object;
            // Room for exactly the source's pairs, so the unchecked appends never reallocate.
            Var copy = objectWithCapacity(source.size());
            Object& target = copy.u_.object->object;
            for (const auto& pair : source)
                target.appendUnchecked(String(pair.key), pair.value.clone());
            // The copy has the same pairs at the same positions, so the source's table fits it as
            // it stands.
            target.slots_ = source.slots_;
            return copy;
        }
        case Kind::binary:
            return Var(MemoryBlock(*u_.binary));
        default:
            return *this;
    }
}

// ---------------------------------------------------------------------------------------------
// Var::Object

namespace {

// Filling the table and searching it both go through this function; they must agree on the hash or
// stored keys would not be found.
inline size_t hashKey(std::string_view key) noexcept {
    return std::hash<std::string_view>{}(key);
}

}  // namespace

// `stride` is the distance in bytes between two values, so the same loop serves a plain array of
// values and the values embedded in pairs. With 10 values, 0 to 3 are prefetched up front, then
// releasing value 0 prefetches 4, and releasing 5 prefetches 9. Released values are null, so their
// destructors later find nothing to do.
void Var::releaseAll(Var* values, size_t count, size_t stride) noexcept {
    constexpr size_t kAhead = 4;
    auto* base = reinterpret_cast<char*>(values);
    auto at = [&](size_t i) -> Var& { return *reinterpret_cast<Var*>(base + i * stride); };
    // The first ones too: most containers are short.
    for (size_t i = 0; i < count && i < kAhead; ++i)
        at(i).prefetchStorage();
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            at(i + kAhead).prefetchStorage();
        at(i).release();
    }
}

namespace detail {

void* ArrayBox::operator new(size_t size) {
    return allocateNode(size);
}

void ArrayBox::operator delete(void* box, size_t size) noexcept {
    freeNode(box, size);
}

// The elements are released first, with prefetching; the vector's destructor, run by the delete,
// then meets only nulls. Releasing an element may destroy another box and so recurse down the
// tree.
void ArrayBox::destroy() noexcept {
    prefetchFollowingNodes(this);
    Var::releaseAll(elements.data(), elements.size(), sizeof(Var));
    delete this;
}

// The pairs begin at the first byte after the box. This holds only for a box placed in memory of
// bytesFor(capacity) bytes, as create does.
ObjectBox::ObjectBox(size_t capacity) noexcept : object(reinterpret_cast<Var::Object::Pair*>(this + 1), capacity) {}

// The new box starts with a count of 1, which belongs to the caller. The pair storage is left raw;
// pairs are constructed in it as they are appended.
ObjectBox* ObjectBox::create(size_t capacity) {
    static_assert(sizeof(ObjectBox) % alignof(Var::Object::Pair) == 0, "the pairs follow the box");
    void* memory = allocateNode(bytesFor(capacity));
    return new (memory) ObjectBox(capacity);
}

void ObjectBox::destroy() noexcept {
    // Uses the inline capacity, not the current one: a box made for 2 pairs that grew to 4 on the
    // heap is still an allocation of the box plus 2 pairs. Read here because the object is gone
    // after the destructor call.
    const size_t bytes = bytesFor(object.inlineCapacity_);
    // All the pairs' lines at once: taken apart one by one they would miss one by one.
    const char* const box = reinterpret_cast<const char*>(this);
    if (object.pairsMayOwn_.load(std::memory_order_relaxed))
        for (size_t line = 64; line < bytes; line += 64)
            __builtin_prefetch(box + line);
    prefetchFollowingNodes(this);
    // Placement new made the box, so its destructor is called by hand. It ends the pairs and frees
    // their heap storage, if they moved there, before the node itself goes.
    this->~ObjectBox();
    freeNode(this, bytes);
}

}  // namespace detail

// Appends everything first, repeats included, and sorts out the repeats once at the end. That last
// step also builds the index, which the unchecked appends do not maintain.
Var::Object::Object(std::vector<Pair> pairs) {
    grow(pairs.size());
    for (auto& pair : pairs)
        appendUnchecked(std::move(pair.key), std::move(pair.value));
    keepFirstOfRepeats();
}

// The copy starts without box storage, so its pairs go to the heap. Containers among the values
// are shared with the source, not cloned. The table is copied as is because positions do not
// change.
Var::Object::Object(const Object& other)
    : pairsMayOwn_(other.pairsMayOwn_.load(std::memory_order_relaxed)), slots_(other.slots_) {
    grow(other.size_);
    for (const auto& pair : other)
        new (data_ + size_++) Pair(pair);
}

// The member initializers have already made this an empty object with no storage, which is the
// state the assignment needs.
Var::Object::Object(Object&& other) noexcept {
    *this = std::move(other);
}

Var::Object& Var::Object::operator=(const Object& other) {
    if (this != &other) {
        Object copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Var::Object& Var::Object::operator=(Object&& other) noexcept {
    if (this == &other)
        return *this;
    destroyPairs();
    // Only heap storage can be handed over. Inline storage is part of the other's box and is freed
    // with it, so a pointer to it must not be kept.
    if (other.ownsData()) {
        // Heap storage changes hands.
        freeData();
        // The other object falls back to its own inline storage and capacity, both empty when it
        // does not live in a box, and stays usable.
        data_ = std::exchange(other.data_, other.inline_);
        capacity_ = std::exchange(other.capacity_, other.inlineCapacity_);
        size_ = std::exchange(other.size_, 0);
    } else if (other.size_ > 0) {
        // Pairs in the other's box storage cannot; they move one by one.
        if (capacity_ < other.size_) {
            freeData();
            data_ = static_cast<Pair*>(::operator new(other.size_ * sizeof(Pair)));
            capacity_ = other.size_;
        }
        for (uint32_t i = 0; i < other.size_; ++i)
            new (data_ + i) Pair(std::move(other.data_[i]));
        size_ = other.size_;
        other.destroyPairs();
    }
    pairsMayOwn_.store(other.pairsMayOwn_.exchange(false, std::memory_order_relaxed), std::memory_order_relaxed);
    slots_ = std::move(other.slots_);
    // A moved-from vector has unspecified content; clearing it ensures that the emptied object
    // does not look keys up through stale positions.
    other.slots_.clear();
    return *this;
}

Var::Object::~Object() {
    destroyPairs();
    freeData();
}

// Ends the pairs but keeps the storage and does not touch the index, so a caller that goes on
// using the object has to clear or replace `slots_`.
void Var::Object::destroyPairs() noexcept {
    // Pairs that own nothing end without their destructors, which would do nothing.
    if (pairsMayOwn_.load(std::memory_order_relaxed)) {
        if (size_ > 1)  // the values first, looking ahead; then the pairs, keys and all
            Var::releaseAll(&data_[0].value, size_, sizeof(Pair));
        for (uint32_t i = 0; i < size_; ++i)
            data_[i].~Pair();
    }
    size_ = 0;
    pairsMayOwn_.store(false, std::memory_order_relaxed);
}

// Frees raw memory only: the pairs must have been destroyed or moved out before. The object then
// falls back to its inline storage, or to none.
void Var::Object::freeData() noexcept {
    if (ownsData())
        ::operator delete(data_);
    data_ = inline_;
    capacity_ = inlineCapacity_;
}

// Never shrinks. Moving the pairs ends pointers obtained from find, but positions stay the same,
// so the index remains valid. Inline storage left behind stays part of the box until the box is
// freed.
void Var::Object::grow(size_t capacity) {
    if (capacity <= capacity_)
        return;
    auto* bigger = static_cast<Pair*>(::operator new(capacity * sizeof(Pair)));
    for (uint32_t i = 0; i < size_; ++i) {
        new (bigger + i) Pair(std::move(data_[i]));
        data_[i].~Pair();
    }
    if (ownsData())
        ::operator delete(data_);
    data_ = bigger;
    capacity_ = uint32_t(capacity);
}

void Var::Object::reserve(size_t count) {
    grow(count);
}

ptrdiff_t Var::Object::indexOf(std::string_view key) const noexcept {
    // No table means a scan from the front, which finds the first pair with the key.
    if (slots_.empty()) {
        for (uint32_t i = 0; i < size_; ++i) {
            const std::string_view k = bytesOf(data_[i].key);
            if (k.size() == key.size() && std::memcmp(k.data(), key.data(), key.size()) == 0)
                return ptrdiff_t(i);
        }
        return -1;
    }
    // The table size is a power of two, so the mask replaces a division: 128 slots give mask 127.
    // The probe moves on one slot at a time and wraps around; it ends because the table is kept at
    // most half full, so an empty slot exists.
    const size_t mask = slots_.size() - 1;
    for (size_t s = hashKey(key) & mask;; s = (s + 1) & mask) {
        const uint32_t slot = slots_[s];
        if (slot == 0)
            return -1;
        if (bytesOf(data_[slot - 1].key) == key)
            return ptrdiff_t(slot - 1);
    }
}

// The pointer is valid only until the pairs next move, as when the object grows or a pair is
// removed.
Var* Var::Object::find(std::string_view key) noexcept {
    const ptrdiff_t i = indexOf(key);
    if (i < 0)
        return nullptr;
    // The caller may store anything there; a shared object's lookups only ever set it.
    if (!pairsMayOwn_.load(std::memory_order_relaxed))
        pairsMayOwn_.store(true, std::memory_order_relaxed);
    return &data_[i].value;
}

const Var* Var::Object::find(std::string_view key) const noexcept {
    const ptrdiff_t i = indexOf(key);
    return i < 0 ? nullptr : &data_[i].value;
}

void Var::Object::set(std::string_view key, Var value) {
    if (Var* existing = find(key))
        *existing = std::move(value);
    else
        appendPair(String(key), std::move(value));
}

// When the key exists, only the value is taken; the stored key and its position stay, and the
// caller's key is not moved from.
void Var::Object::setMoved(String&& key, Var&& value) {
    if (Var* existing = find(bytesOf(key)))
        *existing = std::move(value);
    else
        appendPair(std::move(key), std::move(value));
}

bool Var::Object::remove(std::string_view key) {
    const ptrdiff_t found = indexOf(key);
    if (found < 0)
        return false;
    // Shifting keeps insertion order. Removing position 1 of 4 moves 2 to 1 and 3 to 2; the
    // leftover at position 3 is then destroyed.
    for (uint32_t i = uint32_t(found); i + 1 < size_; ++i)
        data_[i] = std::move(data_[i + 1]);
    data_[--size_].~Pair();
    // Positions behind the removed pair have changed, so the whole table is made anew, or dropped
    // when fewer than 32 pairs remain.
    rebuildIndex();
    return true;
}

void Var::Object::keepFirstOfRepeats() {
    bool repeated = false;
    // At most 31 pairs, so at most 465 key comparisons and no hashing.
    if (size_ < kIndexFrom) {
        // Small objects: compare with the earlier keys; most objects have no repeat.
        for (uint32_t i = 1; i < size_ && !repeated; ++i)
            for (uint32_t j = 0; j < i && !repeated; ++j)
                repeated = data_[i].key == data_[j].key;
    } else {
        slots_.clear();
        rebuildIndex();
        // rebuildIndex leaves the table empty at this size only when it met a repeated key, so
        // building the index doubles as the check.
        repeated = slots_.empty();
    }
    if (!repeated)
        return;
    // Otherwise set them again one by one.
    std::vector<Pair> given;
    given.reserve(size_);
    for (uint32_t i = 0; i < size_; ++i)
        given.push_back(std::move(data_[i]));
    // Ends the moved-from pairs but keeps the storage, which has room for all that follow. Setting
    // a=1, b=2, a=3 again then gives a=3, b=2.
    destroyPairs();
    slots_.clear();
    for (auto& pair : given)
        setMoved(std::move(pair.key), std::move(pair.value));
}

void Var::Object::appendPair(String&& key, Var&& value) {
    appendUnchecked(std::move(key), std::move(value));
    if (size_ >= kIndexFrom)
        indexAppended();
}

// The 32nd pair finds no table and builds one of 128 slots. The 64th still fits (128 is not below
// 128); the 65th needs 130, so the table is rebuilt with 512.
void Var::Object::indexAppended() {
    // Keep the table at most half full.
    if (slots_.size() < size_t(size_) * 2)
        rebuildIndex();
    else
        addToIndex(size_ - 1);
}

void Var::Object::rebuildIndex() {
    slots_.clear();
    if (size_ < kIndexFrom)
        return;
    // Doubling from 64 keeps the size a power of two, as the mask requires. A fresh table is at
    // most a quarter full, which leaves room for many appends before the next rebuild.
    size_t capacity = 64;
    while (capacity < size_t(size_) * 4)
        capacity *= 2;
    slots_.assign(capacity, 0);
    for (uint32_t i = 0; i < size_; ++i)
        if (!addToIndex(i)) {
            slots_.clear();  // a repeated key: the caller sorts it out
            return;
        }
}

// Needs a table with at least one free slot. A taken slot may hold another key with the same
// start, so keys are compared along the way; reaching a free slot proves that the key is new.
bool Var::Object::addToIndex(size_t position) noexcept {
    const size_t mask = slots_.size() - 1;
    const std::string_view key = bytesOf(data_[position].key);
    size_t s = hashKey(key) & mask;
    for (; slots_[s] != 0; s = (s + 1) & mask)
        if (bytesOf(data_[slots_[s] - 1].key) == key)
            return false;
    // Stored as position + 1, because 0 marks an empty slot and position 0 is a valid one.
    slots_[s] = uint32_t(position + 1);
    return true;
}

}  // namespace morvel
